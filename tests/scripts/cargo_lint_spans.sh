#!/usr/bin/env bash
# Lints about a whole function, on functions and on the methods of an impl
# block under `unsafe_target_feature`: builds tests/crates/lint-spans with rustc
# (`cargo check`) and with clippy (`-W clippy::pedantic`), both with JSON
# diagnostics, and expects exactly the diagnostics its `//~ LINT ...`
# comments name, each on the comment's line and as many times as it is named:
# a lint at the attribute instead of the function, a copy reported for the
# inner function, or a lint gone missing all fail. Lints named `clippy::...`
# are expected only from clippy.
#
# The same file with the attributes blanked out is built the same way, and
# both tools must report the same diagnostics with the attributes as
# without, on every line, but for a `?LINT` in a line's `//~` comment: a
# lint that differs there, one of those the README lists as differing.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo python3
need_clippy
crate="$root/tests/crates/lint-spans"
export CARGO_TARGET_DIR="$root/target/lint-spans"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The plain copy: every attribute replaced by a comment of its length, so
# that lines and columns stay where they are (a blank line after a doc
# comment would be a lint of its own). It has no use for tfwrap, so it does
# not build the core a second time; an attribute left in it fails its build.
cp -r "$crate" "$tmp/plain"
rm -rf "$tmp/plain/target"
sed -i '/^tfwrap = /d' "$tmp/plain/Cargo.toml"
python3 - "$tmp/plain/src/lib.rs" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
text = re.sub(r"#\[tfwrap::unsafe_target_feature\([^)]*\)\]", lambda m: "/*" + " " * (len(m.group(0)) - 4) + "*/", text)
open(path, "w", encoding="utf-8").write(text)
PY

cd "$crate"
cargo check --offline --quiet --message-format=json >"$tmp/rustc.json"
cargo clippy --offline --quiet --message-format=json -- -W clippy::pedantic >"$tmp/clippy.json"
cd "$tmp/plain"
CARGO_TARGET_DIR="$CARGO_TARGET_DIR/plain" cargo check --offline --quiet --message-format=json \
  >"$tmp/rustc-plain.json"
CARGO_TARGET_DIR="$CARGO_TARGET_DIR/plain" cargo clippy --offline --quiet --message-format=json \
  -- -W clippy::pedantic >"$tmp/clippy-plain.json"

python3 - "$crate/src/lib.rs" "$tmp" <<'PY'
import collections, json, re, sys

source, tmp = sys.argv[1:]
rustc_report, clippy_report = f"{tmp}/rustc.json", f"{tmp}/clippy.json"

expected = {"rustc": collections.Counter(), "clippy": collections.Counter()}
differing = set()
for number, line in enumerate(open(source, encoding="utf-8"), start=1):
    m = re.search(r"//~((?: \??[a-z][a-z_:]*)+)\s*$", line)
    if not m:
        continue
    for lint in m.group(1).split():
        if lint.startswith("?"):
            differing.add((lint[1:], number))
            continue
        expected["clippy"][(lint, number)] += 1
        if not lint.startswith("clippy::"):
            expected["rustc"][(lint, number)] += 1

def diagnostics(report):
    found, columns = collections.Counter(), collections.defaultdict(list)
    for text in open(report, encoding="utf-8"):
        message = json.loads(text)
        if message.get("reason") != "compiler-message":
            continue
        diag = message["message"]
        if diag["level"] not in ("warning", "error"):
            continue
        primary = [s for s in diag["spans"] if s["is_primary"]]
        if not primary:  # a summary such as "N warnings emitted"
            continue
        span = primary[0]
        code = (diag.get("code") or {}).get("code") or diag["message"]
        key = (code, span["line_start"])
        found[key] += 1
        columns[key].append(f'{span["file_name"]}:{span["line_start"]}:{span["column_start"]}')
    return found, columns

failed = False
for tool, report in (("rustc", rustc_report), ("clippy", clippy_report)):
    found, columns = diagnostics(report)
    for key in sorted(set(found) | set(expected[tool]), key=lambda k: (k[1], k[0])):
        want, got = expected[tool][key], found[key]
        if want != got:
            failed = True
            where = ", ".join(columns[key]) or f"line {key[1]}"
            print(f"FAIL {tool}: {key[0]} at line {key[1]}: expected {want}, reported {got} ({where})")
    print(f"{tool}: {sum(found.values())} diagnostics checked")
    plain, plain_columns = diagnostics(f"{tmp}/{tool}-plain.json")
    for key in sorted(set(found) | set(plain), key=lambda k: (k[1], k[0])):
        if key in differing or found[key] == plain[key]:
            continue
        failed = True
        print(f"FAIL {tool}: {key[0]} at line {key[1]}: {found[key]} with the attributes, "
              f"{plain[key]} without ({', '.join(columns[key] + plain_columns[key])})")
    print(f"{tool}: the same diagnostics as without the attributes, but for {len(differing)} marked")
sys.exit(1 if failed else 0)
PY
echo "lint spans: ok"
