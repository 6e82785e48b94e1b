#!/usr/bin/env bash
# Cost of the macro per function inside `cargo check`, in instructions.
#
# Four generated crates of N functions (default 500):
#   expanded  the functions written out as tfwrap expands them (no macro)
#   tfwrap    the same functions under #[tfwrap::unsafe_target_feature("avx2")]
#   syn       the same under the syn-based benches/synwrap macro
#   floor     the same under benches/floorwrap, which emits the expanded form
#             on proc_macro alone with as little work as that takes
#   expanded_mod, tfwrap_mod
#             the module form: the written-out functions inside one
#             `mod m { ... }`, and the same functions in a module that alone
#             carries the attribute
# Dependencies are built first (proc macros at cargo's default opt-level 0);
# then each crate's own rustc invocation, and only that one, runs under
# callgrind (through benches/rustc-callgrind.sh as RUSTC_WRAPPER), with
# incremental compilation off so every run does the same work.
#
# Usage: benches/per_function.sh [N]     (BENCH_DIR=... to move the scratch)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need_tool valgrind
need_tool callgrind_annotate
need_tool python3
need_debian_crates

N="${1:-${N:-500}}"
FORMS="expanded tfwrap syn floor expanded_mod tfwrap_mod"
W="$BENCH_DIR/per_function"
mkdir -p "$W"
machine_line

for form in $FORMS; do
  python3 "$BENCH_SRC/gen.py" crate "$form" "$N" "$W/$form.rs"
done

# The hand-written form must be what tfwrap produces: compare both through
# the CLI's printer (a file without attributes prints back as it is).
if command -v cmake >/dev/null; then
  build_core_release OFF
  for pair in tfwrap:expanded tfwrap_mod:expanded_mod; do
    form=${pair%%:*} written=${pair#*:}
    "$TFWRAP_EXPAND" "$W/$form.rs" > "$W/$form.expanded.txt" || true
    "$TFWRAP_EXPAND" "$W/$written.rs" > "$W/$written.printed.txt" || true
    if cmp -s "$W/$form.expanded.txt" "$W/$written.printed.txt"; then
      echo "check: the hand-written $written crate is token for token tfwrap's expansion of $form"
    else
      echo "WARNING: tfwrap's expansion of $form differs from the hand-written $written crate;" \
           "compare $W/$form.expanded.txt and $W/$written.printed.txt" >&2
    fi
  done
fi

SYNWRAP="$(stage_crate synwrap)"
FLOORWRAP="$(stage_crate floorwrap)"
write_crate "$W/crate-expanded" bench_expanded "$W/expanded.rs" ""
write_crate "$W/crate-tfwrap" bench_tfwrap "$W/tfwrap.rs" "tfwrap = { path = \"$BENCH_ROOT\" }"
write_crate "$W/crate-syn" bench_syn "$W/syn.rs" "synwrap = { path = \"$SYNWRAP\" }"
write_crate "$W/crate-floor" bench_floor "$W/floor.rs" "floorwrap = { path = \"$FLOORWRAP\" }"
write_crate "$W/crate-expanded_mod" bench_expanded_mod "$W/expanded_mod.rs" ""
write_crate "$W/crate-tfwrap_mod" bench_tfwrap_mod "$W/tfwrap_mod.rs" "tfwrap = { path = \"$BENCH_ROOT\" }"

export RUSTC_WRAPPER="$BENCH_SRC/rustc-callgrind.sh"
export CARGO_INCREMENTAL=0
unset BENCH_CALLGRIND_CRATE

# Dependencies (and a first check, which also proves the crates compile).
for form in $FORMS; do
  (cd "$W/crate-$form" && "$CARGO" check -q) ||
    die "cargo check of the $form crate failed"
done

# The measured runs: independent processes, so they run side by side.
pids=()
for form in $FORMS; do
  out="$W/callgrind.$form.out"
  rm -f "$out" "$out.log"
  touch "$W/crate-$form/src/lib.rs"
  (cd "$W/crate-$form" &&
     BENCH_CALLGRIND_CRATE="bench_$form" BENCH_CALLGRIND_OUT="$out" \
       "$CARGO" check -q) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || die "a measured cargo check failed"; done

declare -A ir
for form in $FORMS; do
  out="$W/callgrind.$form.out"
  [ -s "$out" ] || die "no callgrind profile for the $form crate (was rustc run?)"
  ir[$form]="$(awk '/^(summary|totals):/ {print $2; exit}' "$out")"
  callgrind_annotate --inclusive=yes "$out" > "$W/annotate.$form.txt" 2>/dev/null || true
done

# What each macro really emitted, as rustc reads it: the floor's and
# tfwrap's crates expanded by the compiler (-Zunpretty=expanded, allowed on
# stable by RUSTC_BOOTSTRAP for this one command) against the hand-written
# crate printed the same way. After the measured runs, so a rebuild this
# causes does not touch them.
for form in expanded tfwrap floor expanded_mod tfwrap_mod; do
  (cd "$W/crate-$form" &&
     RUSTC_BOOTSTRAP=1 "$CARGO" rustc -q --profile check --lib -- -Zunpretty=expanded \
       > "$W/$form.unpretty.rs" 2> "$W/$form.unpretty.log") ||
    { echo "WARNING: -Zunpretty=expanded failed for the $form crate; see $W/$form.unpretty.log" >&2; continue; }
done
for pair in floor:expanded tfwrap:expanded tfwrap_mod:expanded_mod; do
  form=${pair%%:*} written=${pair#*:}
  if [ -s "$W/$written.unpretty.rs" ] && cmp -s "$W/$form.unpretty.rs" "$W/$written.unpretty.rs"; then
    echo "check: rustc expands the $form crate to the hand-written $written crate"
  else
    echo "WARNING: rustc's expansion of the $form crate differs from the hand-written $written crate;" \
         "compare $W/$form.unpretty.rs and $W/$written.unpretty.rs" >&2
  fi
done

# The macro's own run per function, inclusive: the shim's entry and the C++
# core (its content callbacks included), and the floor macro's entry.
macro_ir() {  # FORM FUNCTION: inclusive instructions of FUNCTION, or 0
  awk -v fn=":$2 [" 'index($0, fn) > 0 { gsub(",", "", $1); print $1; found = 1; exit }
    END { if (!found) print 0 }' "$W/annotate.$1.txt"
}

a=${ir[expanded]} b=${ir[tfwrap]} c=${ir[syn]} d=${ir[floor]} e=${ir[expanded_mod]} f=${ir[tfwrap_mod]}
python3 - "$N" "$a" "$b" "$c" "$d" "$e" "$f" \
  "$(macro_ir tfwrap tfwrap::expand)" "$(macro_ir tfwrap tfwrap_expand)" \
  "$(macro_ir floor floorwrap::unsafe_target_feature)" \
  "$(macro_ir tfwrap_mod tfwrap::expand)" "$(macro_ir tfwrap_mod tfwrap_expand)" <<'PY'
import sys
n, a, b, c, d, e, f, shim, core, floor, shim_mod, core_mod = int(sys.argv[1]), *map(int, sys.argv[2:])
print(f"per_function: N = {n} functions, instructions of the crate's rustc (cargo check)")
print(f"  (a) expanded by hand   {a:>15,}")
print(f"  (b) tfwrap             {b:>15,}")
print(f"  (c) syn-based macro    {c:>15,}")
print(f"  (d) floor macro        {d:>15,}")
print(f"  (e) module, by hand    {e:>15,}")
print(f"  (f) tfwrap on a module {f:>15,}")
print(f"  (b)/(a) = {b/a:.3f}   (goal <= 1.10)")
print(f"  (c)/(a) = {c/a:.3f}")
print(f"  (d)/(a) = {d/a:.3f}")
print(f"  tfwrap per function (b-a)/N = {(b-a)/n/1e3:,.1f} k instructions   (goal <= 150 k)")
print(f"  syn    per function (c-a)/N = {(c-a)/n/1e3:,.1f} k instructions")
print(f"  floor  per function (d-a)/N = {(d-a)/n/1e3:,.1f} k instructions")
print(f"  tfwrap above the floor (b-d)/N = {(b-d)/n/1e3:,.1f} k instructions;"
      f" (b-a)/(d-a) = {(b-a)/(d-a):.2f}" if d != a else "")
print(f"  module form (f)/(e) = {f/e:.3f}; per function (f-e)/N = {(f-e)/n/1e3:,.1f} k"
      f" (one attribute per function: {(b-a)/n/1e3:,.1f} k)")
print(f"  macro run per function, inclusive: tfwrap::expand {shim/n/1e3:,.1f} k"
      f" (goal <= 190 k), of which tfwrap_expand, the C++ core with its content"
      f" callbacks, {core/n/1e3:,.1f} k; floor macro {floor/n/1e3:,.1f} k")
print(f"  module form, for the one call: tfwrap::expand {shim_mod/n/1e3:,.1f} k per function,"
      f" tfwrap_expand {core_mod/n/1e3:,.1f} k")
PY
echo "  profiles: $W/callgrind.*.out, inclusive breakdowns: $W/annotate.*.txt"
