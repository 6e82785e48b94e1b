#!/usr/bin/env bash
# Round-trips real crates beyond the standard library through the parser:
# every .rs file of each crate listed in tests/corpus_crates.txt, as its
# Debian package installs it, is checked with `tfwrap-expand --check` in the
# crate's own edition (from its Cargo.toml; 2015 when it names none). Files
# listed in tests/corpus_crates_exceptions.txt are expected to fail, each with
# its reason; any other failure fails the test.
# Skips (exit 77) when none of the packages is installed (scripts/install-deps.sh
# installs them).
set -u

EXPAND=${TFWRAP_EXPAND:-}
SOURCE_DIR=${TFWRAP_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
if [[ -z $EXPAND || ! -x $EXPAND ]]; then
  echo "skipped: TFWRAP_EXPAND does not name the built tfwrap-expand"
  exit 77
fi
if ! command -v dpkg >/dev/null; then
  echo "skipped: no dpkg to find the crate packages"
  exit 77
fi

# Exceptions: `crate/path/in/crate.rs  reason...`; blank lines and # comments skipped.
declare -A expected_failure
while read -r path reason; do
  [[ -z $path || $path == \#* ]] && continue
  expected_failure[$path]=$reason
done <"$SOURCE_DIR/tests/corpus_crates_exceptions.txt"

# The edition named in the [package] table of a Cargo.toml, or 2015.
edition_of() {
  local e
  e=$(awk '/^\[/ { in_package = ($0 == "[package]") }
           in_package && /^edition *=/ { gsub(/[^0-9]/, ""); print; exit }' "$1")
  echo "${e:-2015}"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
crates=0 missing=() files=0 passed=0 known=0 unexpected=0 stale=0
while read -r package crate; do
  [[ -z $package || $package == \#* ]] && continue
  dir=$(dpkg -L "$package" 2>/dev/null | sed -n 's|^\(/usr/share/cargo/registry/[^/]*\)/Cargo.toml$|\1|p' | head -n 1)
  if [[ -z $dir || ! -d $dir ]]; then
    missing+=("$package")
    continue
  fi
  crates=$((crates + 1))
  edition=$(edition_of "$dir/Cargo.toml")
  while IFS= read -r -d '' file; do
    name=$crate/${file#"$dir"/}
    files=$((files + 1))
    if "$EXPAND" --check --edition "$edition" "$file" >"$tmp/out" 2>"$tmp/err"; then
      passed=$((passed + 1))
      if [[ -n ${expected_failure[$name]+x} ]]; then
        echo "STALE EXCEPTION: $name passes now; remove it from tests/corpus_crates_exceptions.txt"
        stale=$((stale + 1))
      fi
    elif [[ -n ${expected_failure[$name]+x} ]]; then
      known=$((known + 1))
    else
      unexpected=$((unexpected + 1))
      if ((unexpected <= 10)); then
        echo "FAIL: $name (edition $edition)"
        head -n 4 "$tmp/err"
      fi
    fi
  done < <(find "$dir" -name '*.rs' -print0 | sort -z)
done <"$SOURCE_DIR/tests/corpus_crates.txt"

if ((crates == 0)); then
  echo "skipped: none of the crate packages is installed (scripts/install-deps.sh)"
  exit 77
fi
((${#missing[@]} == 0)) || echo "not installed, not checked: ${missing[*]}"
echo "crate corpus: $crates crates, $files files, $passed pass, $known known exceptions, $unexpected unexpected failures"
((unexpected == 0 && stale == 0))
