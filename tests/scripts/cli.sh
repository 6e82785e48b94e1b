#!/usr/bin/env bash
# Drives the built tfwrap-expand over the fixtures in tests/cli/: expansion
# output, diagnostics, --json, --check, --stats, --tokens, --pretty, standard
# input and exit codes.
#
# Expectations hold whatever the macro bodies emit for valid input: every
# diagnostic checked here comes from an argument error, which replaces the
# annotated item whatever the rewriting does.
set -u

# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_expand
cd "$root" || exit 1  # messages name fixtures as tests/cli/NAME.rs

FIX=tests/cli
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
case_name=""

fail() {
  echo "FAIL [$case_name]: $*"
  failures=$((failures + 1))
}

# run ARGS...: runs the tool; stdout in $tmp/out, stderr in $tmp/err, exit
# status in $status.
run() {
  "$EXPAND" "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
}

# run_stdin FILE ARGS...: the same with FILE on standard input.
run_stdin() {
  local input=$1
  shift
  "$EXPAND" "$@" <"$input" >"$tmp/out" 2>"$tmp/err"
  status=$?
}

expect_status() {
  [[ $status == "$1" ]] || fail "exit status $status, expected $1; stderr: $(head -c 600 "$tmp/err")"
}
expect_out_has() { grep -qF -- "$1" "$tmp/out" || fail "stdout lacks: $1"; }
expect_out_lacks() { ! grep -qF -- "$1" "$tmp/out" || fail "stdout has: $1"; }
expect_err_has() { grep -qF -- "$1" "$tmp/err" || fail "stderr lacks: $1"; }
expect_err_empty() { [[ ! -s $tmp/err ]] || fail "stderr not empty: $(head -c 600 "$tmp/err")"; }
expect_err_file() {
  diff -u "$1" "$tmp/err" >"$tmp/diff" || fail "stderr differs from $1:
$(cat "$tmp/diff")"
}
# The lexed tokens of two files, positions left out, are the same; both
# files lex (exit status 0).
expect_same_tokens() {
  local file side
  for side in a b; do
    if [[ $side == a ]]; then file=$1; else file=$2; fi
    run --tokens "$file"
    expect_status 0
    cut -d' ' -f2- "$tmp/out" >"$tmp/tokens_$side"
  done
  diff -u "$tmp/tokens_a" "$tmp/tokens_b" >"$tmp/diff" ||
    fail "tokens of $2 differ from $1:
$(head -40 "$tmp/diff")"
}

# ---------------------------------------------------------------- diagnostics
# Each fixture's compile errors, rendered rustc-style, against the expected
# text in tests/cli/NAME.stderr (exit status 1: the output holds errors).
for name in no_args ident_arg nested order key_value columns method markers_per_copy; do
  case_name="diagnostics $name"
  run "$FIX/$name.rs"
  expect_status 1
  expect_err_file "$FIX/$name.stderr"
done

# The same diagnostics through standard input name the file <stdin>.
for args in "" "-"; do
  case_name="stdin '$args'"
  run_stdin "$FIX/ident_arg.rs" $args
  expect_status 1
  sed 's|tests/cli/ident_arg.rs|<stdin>|' "$FIX/ident_arg.stderr" >"$tmp/expected"
  expect_err_file "$tmp/expected"
done

# ---------------------------------------------------------------- expansion
case_name="error replaces the item"
run "$FIX/no_args.rs"
[[ $(cat "$tmp/out") == '::core::compile_error! { "unexpected end of input, expected string literal" }' ]] ||
  fail "output: $(cat "$tmp/out")"

case_name="nested modules"
run "$FIX/nested.rs"
expect_out_has "mod outer {"
expect_out_has "pub mod inner {"
expect_out_lacks "fn deep"
expect_out_lacks "fn method"
expect_out_has "impl S {"
# Items inside a function body are not expanded.
expect_out_has "#[unsafe_target_feature(sse2)] fn in_body() {}"
[[ $(wc -l <"$tmp/out") == 1 ]] || fail "expected one line (one top-level item)"

# A malformed marker replaces each copy, the conditional one too, with its
# error (the diagnostics above show it three times, at the same token).
case_name="malformed marker, once per copy"
run "$FIX/markers_per_copy.rs"
[[ $(grep -c '^::core::compile_error! { "expected string literal" }$' "$tmp/out") == 3 &&
  $(wc -l <"$tmp/out") == 3 ]] || fail "output: $(cat "$tmp/out")"

case_name="methods are expanded one by one"
run "$FIX/method.rs"
expect_out_has "impl S {"
expect_out_has "fn new() -> S {"
expect_out_lacks "fn m("

case_name="outermost first, first attribute first"
run "$FIX/order.rs"
expect_out_lacks "never_reached"
expect_out_lacks "both"
expect_out_lacks "swapped"

case_name="attributes that are not ours"
run "$FIX/not_ours.rs"
expect_status 0
expect_err_empty
expect_out_has "#[other::unsafe_target_feature(avx2)] fn a() {}"
expect_out_has "#[::unsafe_target_feature(avx2)] fn b() {}"
expect_out_has "#[unsafe_target_feature(avx2)] fn in_trait() {}"

case_name="valid attribute"
run "$FIX/valid.rs"
expect_status 0
expect_err_empty
expect_out_lacks "unsafe_target_feature"
expect_out_has "pub struct Plain;"
head -1 "$tmp/out" | grep -qxF "#![allow(dead_code)]" || fail "inner attributes do not come first"
# The output is valid Rust that round-trips, and expanding it again changes
# nothing.
cp "$tmp/out" "$tmp/valid_out.rs"
run --check "$tmp/valid_out.rs"
expect_status 0
run "$tmp/valid_out.rs"
cmp -s "$tmp/out" "$tmp/valid_out.rs" || fail "expanding the output again changed it"

# ---------------------------------------------------------------- printing
case_name="printing"
run "$FIX/print_tokens.rs"
expect_status 0
diff -u "$FIX/print_tokens.stdout" "$tmp/out" >"$tmp/diff" || fail "output differs:
$(cat "$tmp/diff")"
cp "$tmp/out" "$tmp/printed.rs"
expect_same_tokens "$FIX/print_tokens.rs" "$tmp/printed.rs"
for name in nested order columns not_ours stats json_escapes; do
  case_name="printed $name lexes back"
  run "$FIX/$name.rs"
  first_status=$status
  cp "$tmp/out" "$tmp/printed.rs"
  run "$tmp/printed.rs"
  # The compile errors of the first output are in the second: the same status.
  expect_status "$first_status"
  cmp -s "$tmp/out" "$tmp/printed.rs" || fail "printing the printed output changed it"
done

# ---------------------------------------------------------------- --json
case_name="json"
run --json "$FIX/json_escapes.rs"
expect_status 1
expect_err_empty
expect_out_has '\u0009'  # the tab inside the string literal
python3 - "$tmp/out" <<'EOF' || fail "JSON report is wrong"
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
assert set(report) == {"output", "errors"}, report.keys()
assert report["errors"] == [{"message": "expected string literal", "line": 1, "column": 25,
                             "end_line": 1, "end_column": 30}], report["errors"]
assert '"tab\t\\"quoted\\" é \\\\ "' in report["output"], report["output"]
assert report["output"].startswith("::core::compile_error! {"), report["output"]
EOF

case_name="json without errors"
run --json "$FIX/valid.rs"
expect_status 0
python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); assert r["errors"] == [] and "Plain" in r["output"]' \
  "$tmp/out" || fail "JSON report is wrong: $(cat "$tmp/out")"

case_name="json of a multi-character call site"
run --json "$FIX/order.rs"
python3 -c '
import json, sys
errors = json.load(open(sys.argv[1]))["errors"]
got = [(e["line"], e["column"], e["end_line"], e["end_column"]) for e in errors]
assert got == [(1, 1, 1, 25), (4, 25, 4, 31), (7, 1, 7, 25)], got' "$tmp/out" || fail "positions are wrong"

case_name="compile errors written in the source"
run --json "$FIX/user_errors.rs"
expect_status 1
python3 -c '
import json, sys
errors = json.load(open(sys.argv[1]))["errors"]
got = [(e["message"], e["line"], e["column"], e["end_column"]) for e in errors]
assert got == [("written by hand", 1, 1, 43), ("inside a body", 3, 19, 59),
               ("raw \\n message", 4, 9, 51)], got' "$tmp/out" || fail "errors found: $(cat "$tmp/out")"

# ---------------------------------------------------------------- --check
for name in valid print_tokens stats nested not_ours; do
  case_name="check $name"
  run --check "$FIX/$name.rs"
  expect_status 0
  [[ $(cat "$tmp/out") == ok ]] || fail "stdout: $(cat "$tmp/out")"
done

case_name="check parse error"
run --check "$FIX/parse_error.rs"
expect_status 1
expect_err_has " --> tests/cli/parse_error.rs:3:8"
expect_out_lacks "ok"

# Files larger than the runs of tokens the check lexes at a time: positions
# after the first run, a lexing error found after an earlier parse error
# (lexing errors come first), and one item larger than a run.
many_fns() { for ((i = 0; i < $1; i++)); do printf 'pub fn f%d(x: &mut [u8]) -> u8 { x[0] += 1; x[0] }\n' "$i"; done; }
many_fns 6000 > "$tmp/big.rs"
{ many_fns 5000; echo "fn broken() -> {}"; many_fns 1000; } > "$tmp/late_parse_error.rs"
{ echo "struct 5;"; many_fns 6000; echo "let c = 'ab';"; } > "$tmp/late_lex_error.rs"
{ echo '#![allow(x)]'; echo '//! Inner doc.'; echo 'mod m {'; many_fns 6000; echo '}'; } > "$tmp/one_module.rs"
# Modules larger than a run are gone into: the positions of what is found
# deep inside them, and after them.
{ echo 'mod a {'; echo '#![allow(x)]'; many_fns 3000; echo '#[cfg(test)] pub unsafe mod b {'; many_fns 3000;
  echo 'mod c; mod d {'; many_fns 3000; echo 'fn broken() -> {}'; echo '} } }'; } > "$tmp/deep_parse_error.rs"
{ echo 'mod a { mod b {'; many_fns 7000; echo '} }'; echo 'fn x();#[a] fn y() {}'; } > "$tmp/after_modules.rs"
{ echo 'mod a { mod b {'; many_fns 7000; echo 'fn x();#[a] fn y() {}'; echo '} }'; } > "$tmp/glued_in_module.rs"
while IFS='|' read -r name file status want; do
  case_name="check $name"
  run --check --stats "$tmp/$file"
  expect_status "$status"
  if [[ $status == 0 ]]; then expect_out_has "$want"; else expect_err_has "$want"; fi
done <<'CASES'
many items|big.rs|0|kinds fn 6000
parse error after the first run|late_parse_error.rs|1|late_parse_error.rs:5001:16
lexing error after a parse error|late_lex_error.rs|2|late_lex_error.rs:6002:9
an item larger than a run|one_module.rs|0|kinds fn 6000 mod 1
parse error deep inside modules|deep_parse_error.rs|1|deep_parse_error.rs:9005:16
difference after modules|after_modules.rs|1|after_modules.rs:7003:7
joint punct inside a module|glued_in_module.rs|0|kinds fn 7001 mod 2 raw 1
CASES

case_name="stats"
run --check --stats "$FIX/stats.rs"
expect_status 0
[[ $(cat "$tmp/out") == "ok
items 12 structured 12 raw 0
kinds fn 1 impl 1 mod 2 enum 1 macro 1 static 1 struct 1 use 1 method 1 assoc_const 1 assoc_type 1" ]] ||
  fail "stdout: $(cat "$tmp/out")"

# ---------------------------------------------------------------- --pretty
case_name="pretty without rustfmt"
run "$FIX/valid.rs"
cp "$tmp/out" "$tmp/plain.rs"
PATH=/nonexistent "$EXPAND" --pretty "$FIX/valid.rs" >"$tmp/out" 2>"$tmp/err"
status=$?
expect_status 0
cmp -s "$tmp/out" "$tmp/plain.rs" || fail "fallback output is not the plain output"
expect_err_has "rustfmt"

# rustfmt comes with the toolchain (or scripts/install-deps.sh installs
# Debian's): without one that runs, the rest goes on and the test ends as
# skipped, or as failed under CI=true.
no_rustfmt=""
if rustfmt --edition 2021 </dev/null >/dev/null 2>&1; then
  case_name="pretty"
  run --pretty "$FIX/print_tokens.rs"
  expect_status 0
  grep -q '^    let r#type = x;$' "$tmp/out" || fail "not formatted: $(head -20 "$tmp/out")"
  expect_err_empty
else
  no_rustfmt="rustfmt is not usable here (rustfmt --edition 2021 fails): --pretty with rustfmt not tested"
  echo "note: $no_rustfmt"
fi

# ---------------------------------------------------------------- --edition
case_name="edition"
printf 'm!(a"x");\n' >"$tmp/prefix.rs"
run --edition 2018 "$tmp/prefix.rs"
expect_status 0
run --edition=2015 "$tmp/prefix.rs"
expect_status 0
run "$tmp/prefix.rs"  # reserved prefix from 2021 on
expect_status 2
expect_err_has "prefix.rs:1:4"

# ---------------------------------------------------------------- exit status 2
# name | arguments | stderr excerpt
while IFS='|' read -r name args excerpt; do
  [[ -z $name ]] && continue
  case_name="exit 2: $name"
  # shellcheck disable=SC2086  # the arguments are split on purpose
  run $args
  expect_status 2
  expect_err_has "$excerpt"
done <<EOF
missing file|$FIX/does_not_exist.rs|error: cannot read \`$FIX/does_not_exist.rs\`
lex error|$FIX/lex_error.rs| --> $FIX/lex_error.rs:2:13
mismatched delimiter|$FIX/mismatched.rs| --> $FIX/mismatched.rs:1:11
invalid UTF-8|$FIX/invalid_utf8.rs|error: stream did not contain valid UTF-8
invalid UTF-8 position|$FIX/invalid_utf8.rs| --> $FIX/invalid_utf8.rs:2:9
invalid UTF-8, check|--check $FIX/invalid_utf8.rs| --> $FIX/invalid_utf8.rs:2:9
invalid UTF-8, tokens|--tokens $FIX/invalid_utf8.rs| --> $FIX/invalid_utf8.rs:2:9
invalid UTF-8, json|--json $FIX/invalid_utf8.rs| --> $FIX/invalid_utf8.rs:2:9
parse error|$FIX/parse_error.rs| --> $FIX/parse_error.rs:3:8
unknown option|--bogus $FIX/valid.rs|error: unknown option \`--bogus\`
usage shown|--bogus|usage: tfwrap-expand
bad edition|--edition 2020 $FIX/valid.rs|unknown edition \`2020\`
edition without value|--edition|\`--edition\` needs a value
two files|$FIX/valid.rs $FIX/nested.rs|more than one input file
stats alone|--stats $FIX/valid.rs|\`--stats\` needs \`--check\`
check with json|--check --json $FIX/valid.rs|apply only to expansion
EOF

# Invalid UTF-8 is reported once, by the lexer, whatever the mode.
for args in "" --check --tokens --json; do
  case_name="invalid UTF-8 reported once: '$args'"
  # shellcheck disable=SC2086  # no argument is no word
  run $args "$FIX/invalid_utf8.rs"
  [[ $(grep -c '^error: ' "$tmp/err") == 1 ]] || fail "expected one error: $(cat "$tmp/err")"
  expect_err_has "error: stream did not contain valid UTF-8"
done

case_name="help"
run --help
expect_status 0
for word in --check --stats --json --pretty --edition --tokens "Exit status"; do expect_out_has "$word"; done

case_name="tokens"
run --tokens "$FIX/no_args.rs"
expect_status 0
expect_out_has "1:1 punct #"
expect_out_has "1:3 ident unsafe_target_feature"
expect_out_has "1:24 close ]"

# Items the tree keeps as raw tokens still have their attributes found.
case_name="raw-token items"
run "$FIX/raw_items.rs"
expect_status 1
for at in 2:1 4:1 6:1 9:5; do expect_err_has "raw_items.rs:$at"; done
[[ $(grep -c '^error: unsupported' "$tmp/err") == 4 ]] || fail "expected four unsupported errors"
expect_out_lacks "unsafe_target_feature(\"avx2\")"

# The examples the README points to: one expands cleanly, one shows each
# common mistake at its token.
case_name="readme examples"
run "$root/examples/simd_sum.rs"
expect_status 0
expect_err_empty
expect_out_has "] fn _impl_sum_avx2"
run "$root/examples/diagnostics/mistakes.rs"
expect_status 1
expect_err_has "mistakes.rs:12:16"
expect_err_has "mistakes.rs:18:29"
expect_err_has "mistakes.rs:24:25"
expect_err_has "mistakes.rs:31:12"
expect_err_has "mistakes.rs:37:5"
expect_out_has "] fn _impl_scale"
[[ $(grep -c '^error: ' "$tmp/err") == 5 ]] || fail "expected exactly five errors"

# The run-time dispatch example: two copies of its module, each keeping its
# own marked items and every function compiled for the copy's feature, and
# the entry-point module beside them; the output parses back.
case_name="dispatch example"
run "$root/examples/dispatch.rs"
expect_status 0
expect_err_empty
cp "$tmp/out" "$tmp/dispatch_out.rs"
python3 - "$tmp/dispatch_out.rs" <<'PY' || fail "copies are wrong"
import re, sys
out = open(sys.argv[1], encoding="utf-8").read()
modules = dict(re.findall(r"^#\[cfg\(target_arch = \"x86_64\"\)\] mod (simd\w*) \{(.*)\}$", out, re.M))
assert sorted(modules) == ["simd", "simd_avx2", "simd_sse2"], sorted(modules)
for name, lanes in (("simd_sse2", 4), ("simd_avx2", 8)):
    body, feature = modules[name], name[len("simd_"):]
    assert "for_target_feature" not in body, name
    assert re.findall(r"pub const LANES: usize = (\d+);", body) == [str(lanes)], (name, body[:200])
    # dot, dot_scalar, norm and lanes, each with an inner function for this
    # feature only.
    assert len(re.findall(r"\] fn _impl_(\w+)", body)) == 4, name
    assert set(re.findall(r'enable = "(\w+)"', body)) == {feature}, name
# The entry points: the public functions, calling into both copies, and the
# copies' table; nothing in it is compiled for a feature.
entry = modules["simd"]
assert re.findall(r"pub fn (\w+)\(", entry)[:3] == ["dot", "norm", "lanes"], entry[:300]
assert "fn dot_scalar" not in entry and "enable =" not in entry, entry[:300]
assert "super::simd_avx2::dot(a, b)" in entry and "super::simd_sse2::dot(a, b)" in entry, entry[:300]
assert "pub mod copies" in entry, entry[:300]
PY
run --check "$tmp/dispatch_out.rs"
expect_status 0

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
[[ -z $no_rustfmt ]] || missing "$no_rustfmt"
echo "cli: all passed"
