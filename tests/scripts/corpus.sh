#!/usr/bin/env bash
# Round-trips the standard library's sources through the parser: every file
# rendered in the toolchain's docs is extracted, parsed as a file, printed
# back and compared token by token (`tfwrap-expand --check`). Reports how many
# files and items pass and how many items became structured kinds rather
# than raw tokens. Files listed in tests/corpus_exceptions.txt are expected
# to fail (each with its reason); any other failure fails the test.
# Skips (exit 77) when the rendered sources, rustc or python3 are absent.
set -u

EXPAND=${TFWRAP_EXPAND:-}
SOURCE_DIR=${TFWRAP_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
PATH=$PATH:$HOME/.cargo/bin
if [[ -z $EXPAND || ! -x $EXPAND ]]; then
  echo "skipped: TFWRAP_EXPAND does not name the built tfwrap-expand"
  exit 77
fi
EXPAND=$(cd "$(dirname "$EXPAND")" && pwd)/$(basename "$EXPAND")  # the loop runs elsewhere
if ! command -v rustc >/dev/null || ! command -v python3 >/dev/null; then
  echo "skipped: rustc or python3 is not on PATH"
  exit 77
fi
html_dir="$(rustc --print sysroot)/share/doc/rust/html/src"
if [[ ! -d $html_dir ]]; then
  echo "skipped: no rendered sources at $html_dir"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$SOURCE_DIR/scripts/extract_corpus.py" "$tmp/src" "$html_dir" >/dev/null || exit 1

# Exceptions: `path/relative/to/src.rs  reason...`; blank lines and # comments skipped.
declare -A expected_failure
while read -r path reason; do
  [[ -z $path || $path == \#* ]] && continue
  expected_failure[$path]=$reason
done <"$SOURCE_DIR/tests/corpus_exceptions.txt"

files=0 passed=0 known=0 unexpected=0 stale=0
items=0 structured=0 raw=0
cd "$tmp/src" || exit 1
while IFS= read -r -d '' file; do
  file=${file#./}
  files=$((files + 1))
  if "$EXPAND" --check --stats --edition 2024 "$file" >"$tmp/out" 2>"$tmp/err"; then
    passed=$((passed + 1))
    read -r _ n _ s _ r < <(grep '^items ' "$tmp/out")
    items=$((items + n)) structured=$((structured + s)) raw=$((raw + r))
    if [[ -n ${expected_failure[$file]+x} ]]; then
      echo "STALE EXCEPTION: $file passes now; remove it from tests/corpus_exceptions.txt"
      stale=$((stale + 1))
    fi
  elif [[ -n ${expected_failure[$file]+x} ]]; then
    known=$((known + 1))
  else
    unexpected=$((unexpected + 1))
    if ((unexpected <= 10)); then
      echo "FAIL: $file"
      head -n 4 "$tmp/err"
    fi
  fi
done < <(find . -name '*.rs' -print0 | sort -z)

echo "corpus: $files files, $passed pass, $known known exceptions, $unexpected unexpected failures"
echo "items: $items in passing files, $structured structured, $raw raw tokens"
((files > 0)) || { echo "FAIL: no files extracted"; exit 1; }
((unexpected == 0 && stale == 0)) || exit 1
exit 0
