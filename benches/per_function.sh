#!/usr/bin/env bash
# Cost of the macro per function inside `cargo check`, in instructions.
#
# Four generated crates of N functions (default 500):
#   expanded  the functions written out as tfwrap expands them (no macro)
#   tfwrap    the same functions under #[tfwrap::unsafe_target_feature("avx2")]
#   syn       the same under the syn-based benches/synwrap macro
#   floor     the same under benches/floorwrap, which emits the expanded form
#             on proc_macro alone with as little work as that takes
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
W="$BENCH_DIR/per_function"
mkdir -p "$W"
machine_line

for form in expanded tfwrap syn floor; do
  python3 "$BENCH_SRC/gen.py" crate "$form" "$N" "$W/$form.rs"
done

# The hand-written form must be what tfwrap produces: compare both through
# the CLI's printer (a file without attributes prints back as it is).
if command -v cmake >/dev/null; then
  build_core_release OFF
  "$TFWRAP_EXPAND" "$W/tfwrap.rs" > "$W/tfwrap.expanded.txt" || true
  "$TFWRAP_EXPAND" "$W/expanded.rs" > "$W/expanded.printed.txt" || true
  if cmp -s "$W/tfwrap.expanded.txt" "$W/expanded.printed.txt"; then
    echo "check: the hand-written crate is token for token tfwrap's expansion"
  else
    echo "WARNING: tfwrap's expansion differs from the hand-written crate;" \
         "compare $W/tfwrap.expanded.txt and $W/expanded.printed.txt" >&2
  fi
fi

SYNWRAP="$(stage_crate synwrap)"
FLOORWRAP="$(stage_crate floorwrap)"
write_crate "$W/crate-expanded" bench_expanded "$W/expanded.rs" ""
write_crate "$W/crate-tfwrap" bench_tfwrap "$W/tfwrap.rs" "tfwrap = { path = \"$BENCH_ROOT\" }"
write_crate "$W/crate-syn" bench_syn "$W/syn.rs" "synwrap = { path = \"$SYNWRAP\" }"
write_crate "$W/crate-floor" bench_floor "$W/floor.rs" "floorwrap = { path = \"$FLOORWRAP\" }"

export RUSTC_WRAPPER="$BENCH_SRC/rustc-callgrind.sh"
export CARGO_INCREMENTAL=0
unset BENCH_CALLGRIND_CRATE

# Dependencies (and a first check, which also proves the crates compile).
for form in expanded tfwrap syn floor; do
  (cd "$W/crate-$form" && "$CARGO" check -q) ||
    die "cargo check of the $form crate failed"
done

# The measured runs: independent processes, so they run side by side.
pids=()
for form in expanded tfwrap syn floor; do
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
for form in expanded tfwrap syn floor; do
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
for form in expanded tfwrap floor; do
  (cd "$W/crate-$form" &&
     RUSTC_BOOTSTRAP=1 "$CARGO" rustc -q --profile check --lib -- -Zunpretty=expanded \
       > "$W/$form.unpretty.rs" 2> "$W/$form.unpretty.log") ||
    { echo "WARNING: -Zunpretty=expanded failed for the $form crate; see $W/$form.unpretty.log" >&2; continue; }
done
for form in floor tfwrap; do
  if [ -s "$W/expanded.unpretty.rs" ] && cmp -s "$W/$form.unpretty.rs" "$W/expanded.unpretty.rs"; then
    echo "check: rustc expands the $form crate to the hand-written crate"
  else
    echo "WARNING: rustc's expansion of the $form crate differs from the hand-written crate;" \
         "compare $W/$form.unpretty.rs and $W/expanded.unpretty.rs" >&2
  fi
done

a=${ir[expanded]} b=${ir[tfwrap]} c=${ir[syn]} d=${ir[floor]}
python3 - "$N" "$a" "$b" "$c" "$d" <<'PY'
import sys
n, a, b, c, d = int(sys.argv[1]), *map(int, sys.argv[2:])
print(f"per_function: N = {n} functions, instructions of the crate's rustc (cargo check)")
print(f"  (a) expanded by hand   {a:>15,}")
print(f"  (b) tfwrap             {b:>15,}")
print(f"  (c) syn-based macro    {c:>15,}")
print(f"  (d) floor macro        {d:>15,}")
print(f"  (b)/(a) = {b/a:.3f}   (goal <= 1.10)")
print(f"  (c)/(a) = {c/a:.3f}")
print(f"  (d)/(a) = {d/a:.3f}")
print(f"  tfwrap per function (b-a)/N = {(b-a)/n/1e3:,.1f} k instructions   (goal <= 150 k)")
print(f"  syn    per function (c-a)/N = {(c-a)/n/1e3:,.1f} k instructions")
print(f"  floor  per function (d-a)/N = {(d-a)/n/1e3:,.1f} k instructions")
print(f"  tfwrap above the floor (b-d)/N = {(b-d)/n/1e3:,.1f} k instructions;"
      f" (b-a)/(d-a) = {(b-a)/(d-a):.2f}" if d != a else "")
PY
echo "  profiles: $W/callgrind.*.out, inclusive breakdowns: $W/annotate.*.txt"
