#!/usr/bin/env bash
# Round-trips real crates beyond the standard library through the parser:
# every .rs file of each crate listed in tests/corpus/corpus_crates.txt, as its
# Debian package installs it, is checked with `tfwrap-expand --check` in the
# crate's own edition (from its Cargo.toml; 2015 when it names none). Files
# listed in tests/corpus/corpus_crates_exceptions.txt are expected to fail, each with
# its reason; any other failure fails the test.
# Skips (exit 77) when none of the packages is installed (scripts/install-deps.sh
# installs them when the Debian release has them), also under CI=true.
set -u

# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_expand
command -v dpkg >/dev/null || skip "no dpkg to find the crate packages"

# Exceptions: `crate/path/in/crate.rs  reason...`.
load_exceptions corpus_crates_exceptions.txt

# The edition named in the [package] table of a Cargo.toml, or 2015.
edition_of() {
  local e
  e=$(awk '/^\[/ { in_package = ($0 == "[package]") }
           in_package && /^edition *=/ { gsub(/[^0-9]/, ""); print; exit }' "$1")
  echo "${e:-2015}"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
crates=0 missing=()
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
    status=0
    "$EXPAND" --check --edition "$edition" "$file" >"$tmp/out" 2>"$tmp/err" || status=$?
    count_checked "$crate/${file#"$dir"/}" "$status" corpus_crates_exceptions.txt " (edition $edition)"
  done < <(find "$dir" -name '*.rs' -print0 | sort -z)
done <"$root/tests/corpus/corpus_crates.txt"

if ((crates == 0)); then
  # Best effort in scripts/install-deps.sh: a Debian release may lack them all.
  skip "none of the crate packages is installed (scripts/install-deps.sh)"
fi
((${#missing[@]} == 0)) || echo "not installed, not checked: ${missing[*]}"
echo "crate corpus: $crates crates, $files files, $passed pass, $known known exceptions, $unexpected unexpected failures"
((unexpected == 0 && stale == 0))
