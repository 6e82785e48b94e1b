#!/usr/bin/env bash
# Round-trips the standard library's sources through the parser: every file
# rendered in the toolchain's docs is extracted, parsed as a file, printed
# back and compared token by token (`tfwrap-expand --check`). Reports how many
# files and items pass and how many items became structured kinds rather
# than raw tokens. Files listed in tests/corpus_exceptions.txt are expected
# to fail (each with its reason); any other failure fails the test.
# Skips (exit 77) when the rendered sources, rustc or python3 are absent.
set -u

source "$(dirname "$0")/../corpus_setup.sh"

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
