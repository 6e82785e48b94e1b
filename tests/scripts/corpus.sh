#!/usr/bin/env bash
# Round-trips the standard library's sources through the parser: every file
# rendered in the toolchain's docs is extracted, parsed as a file, printed
# back and compared token by token (`tfwrap-expand --check`). Reports how many
# files and items pass and how many items became structured kinds rather
# than raw tokens. Files listed in tests/corpus/corpus_exceptions.txt are expected
# to fail (each with its reason); any other failure fails the test.
# Skips (exit 77) when the rendered sources, rustc or python3 are absent,
# and fails then under CI=true (tests/scripts/common.bash).
set -u

# shellcheck source-path=SCRIPTDIR source=../corpus/corpus_setup.sh
source "$(dirname "$0")/../corpus/corpus_setup.sh"

# Exceptions: `path/relative/to/src.rs  reason...`.
load_exceptions corpus_exceptions.txt

items=0 structured=0 raw=0
cd "$tmp/src" || exit 1
while IFS= read -r -d '' file; do
  file=${file#./}
  status=0
  "$EXPAND" --check --stats --edition 2024 "$file" >"$tmp/out" 2>"$tmp/err" || status=$?
  if ((status == 0)); then
    read -r _ n _ s _ r < <(grep '^items ' "$tmp/out")
    items=$((items + n)) structured=$((structured + s)) raw=$((raw + r))
  fi
  count_checked "$file" "$status" corpus_exceptions.txt
done < <(find . -name '*.rs' -print0 | sort -z)

echo "corpus: $files files, $passed pass, $known known exceptions, $unexpected unexpected failures"
echo "items: $items in passing files, $structured structured, $raw raw tokens"
((files > 0)) || { echo "FAIL: no files extracted"; exit 1; }
((unexpected == 0 && stale == 0)) || exit 1
exit 0
