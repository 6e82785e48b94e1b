#!/usr/bin/env bash
# Round-trips the small fixtures in tests/corpus/corpus_fixtures/ through
# `tfwrap-expand --check`: forms the large corpora once got wrong, kept so
# they stay right without the corpora installed. The edition comes from a
# first line `// edition: YYYY`, 2021 otherwise.
set -u

# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_expand

files=0 failures=0
for file in "$root"/tests/corpus/corpus_fixtures/*.rs; do
  files=$((files + 1))
  edition=$(sed -n '1s|^// edition: \([0-9]*\)$|\1|p' "$file")
  if ! out=$("$EXPAND" --check --edition "${edition:-2021}" "$file" 2>&1); then
    echo "FAIL: ${file#"$root"/}"
    echo "$out" | head -n 6
    failures=$((failures + 1))
  fi
done
echo "corpus fixtures: $files files, $failures failures"
((files > 0)) || { echo "FAIL: no fixtures found"; exit 1; }
((failures == 0))
