#!/usr/bin/env bash
# Compares the lexer with rustc's on the standard library's sources: every
# file rendered in the toolchain's docs is handed to a small proc macro
# (tests/lexer_oracle/dump_tokens.rs) that prints what the compiler lexed,
# and to `tfwrap-expand --tokens`; kind, text, spacing and line:col of every
# token and delimiter must agree.
# Skips (exit 77) when the rendered sources, rustc or python3 are absent,
# and fails then under CI=true (tests/scripts/common.bash).
set -u

# shellcheck source-path=SCRIPTDIR source=../corpus/corpus_setup.sh
source "$(dirname "$0")/../corpus/corpus_setup.sh"
rustc --edition 2021 --crate-type proc-macro -o "$tmp/libdump_tokens.so" \
  "$root/tests/lexer_oracle/dump_tokens.rs" || exit 1

# All files in one crate, each inside `dump_tokens::dump! { ... }` with the
# wrapper on lines of its own; those lines are left out of our side.
python3 - "$tmp" <<'PY' || exit 1
import os, sys
tmp = sys.argv[1]
lines, wrapper = [], []
for root, _, files in sorted(os.walk(os.path.join(tmp, "src"))):
    for name in sorted(files):
        if not name.endswith(".rs"):
            continue
        with open(os.path.join(root, name), encoding="utf-8") as f:
            text = f.read()
        wrapper.append(len(lines) + 1)
        lines.append("dump_tokens::dump! {")
        lines.extend(text.split("\n"))
        wrapper.append(len(lines) + 1)
        lines.append("}")
with open(os.path.join(tmp, "all.rs"), "w", encoding="utf-8") as f:
    f.write("\n".join(lines) + "\n")
with open(os.path.join(tmp, "wrapper_lines"), "w") as f:
    f.write("\n".join(map(str, wrapper)) + "\n")
PY

rustc --edition 2024 --crate-type lib --extern dump_tokens="$tmp/libdump_tokens.so" \
  -o "$tmp/all.rlib" "$tmp/all.rs" 2>"$tmp/rustc.txt"
status=$?
if ((status != 0)); then
  echo "rustc rejected the corpus:"
  grep -m 5 -A 3 '^error' "$tmp/rustc.txt"
  exit 1
fi
"$EXPAND" --tokens --edition 2024 "$tmp/all.rs" >"$tmp/ours_all.txt" || exit 1
# Token lines start with LINE:COL; a multi-line literal continues on lines
# that do not, and belongs to the line before.
awk 'NR == FNR { skip[$1] = 1; next }
     /^[0-9]+:[0-9]+ / { split($1, p, ":"); keep = !(p[1] in skip) }
     keep' "$tmp/wrapper_lines" "$tmp/ours_all.txt" >"$tmp/ours.txt"

files=$(grep -c . "$tmp/wrapper_lines")
tokens=$(grep -c '^[0-9]*:[0-9]* ' "$tmp/rustc.txt")
if diff "$tmp/rustc.txt" "$tmp/ours.txt" >"$tmp/diff.txt"; then
  echo "lexer agrees with rustc: $((files / 2)) files, $tokens tokens"
  exit 0
fi
echo "lexer differs from rustc (< rustc, > ours):"
head -n 20 "$tmp/diff.txt"
exit 1
