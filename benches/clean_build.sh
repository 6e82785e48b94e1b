#!/usr/bin/env bash
# Clean debug build of a one-function user crate: with tfwrap (its build.rs
# compiles the C++ core) against the same crate with the syn-based
# benches/synwrap macro (syn, quote and proc-macro2 built from scratch too).
#
# Each build starts from an empty target directory. Measured: wall time and
# cpu-seconds (user + sys of cargo and everything it waited for), on all
# cores (cargo's default -j) and pinned to two cores (taskset -c 0,1, -j2);
# the median of RUNS runs (default 3), run alternately. The wall time of
# tfwrap's build-script run (the C++ step) comes from cargo's --timings data.
#
# Usage: benches/clean_build.sh [RUNS]     (BENCH_DIR=... to move the scratch)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need_tool /usr/bin/time
need_tool taskset
need_tool python3
need_debian_crates

RUNS="${1:-${RUNS:-3}}"
W="$BENCH_DIR/clean_build"
mkdir -p "$W"
machine_line
echo "C++ compiler: ${CXX:-c++} ($(${CXX:-c++} --version | head -1))"

cat > "$W/tfwrap.rs" <<'RS'
#[tfwrap::unsafe_target_feature("avx2")]
pub fn sum(values: &[u32]) -> u32 {
    values.iter().sum()
}
RS
sed 's/tfwrap::/synwrap::/' "$W/tfwrap.rs" > "$W/syn.rs"
SYNWRAP="$(stage_crate synwrap)"
write_crate "$W/user-tfwrap" user_tfwrap "$W/tfwrap.rs" "tfwrap = { path = \"$BENCH_ROOT\" }"
write_crate "$W/user-syn" user_syn "$W/syn.rs" "synwrap = { path = \"$SYNWRAP\" }"

# One clean build: prints "wall cpu build_script_wall".
build_once() {
  local dir="$1" mode="$2" t="$W/time.txt"
  rm -rf "$dir/target"
  local cmd=("$CARGO" build -q --timings)
  # shellcheck disable=SC2054
  if [ "$mode" = two ]; then cmd=(taskset -c 0,1 "${cmd[@]}" -j2); fi
  (cd "$dir" && /usr/bin/time -f "%e %U %S" -o "$t" "${cmd[@]}" 2>"$W/build.log") ||
    { cat "$W/build.log" >&2; die "build in $dir failed"; }
  local script
  script="$(python3 - "$dir/target/cargo-timings/cargo-timing.html" <<'PY'
import json, sys
text = open(sys.argv[1]).read()
start = text.index("const UNIT_DATA = ") + len("const UNIT_DATA = ")
units, _ = json.JSONDecoder().raw_decode(text[start:])
print(sum(u["duration"] for u in units
          if u["name"] == "tfwrap" and u["mode"] == "run-custom-build"))
PY
)"
  awk -v s="$script" '{printf "%s %.2f %s\n", $1, $2 + $3, s}' "$t"
}

declare -A wall cpu script
for mode in all two; do
  for ((r = 1; r <= RUNS; r++)); do
    for who in tfwrap syn; do
      read -r w c s < <(build_once "$W/user-$who" "$mode")
      wall[$who.$mode]+="$w "
      cpu[$who.$mode]+="$c "
      script[$who.$mode]+="$s "
      echo "  run $r, $mode cores, $who: wall $w s, cpu $c s$([ "$who" = tfwrap ] && echo ", build script $s s")"
    done
  done
done

echo "clean_build: one-function crate, debug, empty target dir, median of $RUNS"
printf '  %-36s %8s %8s %12s\n' "" "wall s" "cpu s" "C++ step s"
for mode in all two; do
  label="all $(nproc) cores"; [ "$mode" = two ] && label="2 cores (taskset, -j2)"
  for who in tfwrap syn; do
    # shellcheck disable=SC2086
    w=$(median ${wall[$who.$mode]}) c=$(median ${cpu[$who.$mode]})
    s="-"
    # shellcheck disable=SC2086
    [ "$who" = tfwrap ] && s=$(median ${script[$who.$mode]})
    printf '  %-36s %8s %8s %12s\n' "$who, $label" "$w" "$c" "$s"
  done
  # shellcheck disable=SC2086
  awk -v tw="$(median ${wall[tfwrap.$mode]})" -v sw="$(median ${wall[syn.$mode]})" \
      -v tc="$(median ${cpu[tfwrap.$mode]})" -v sc="$(median ${cpu[syn.$mode]})" -v l="$label" \
      'BEGIN {printf "  tfwrap/syn, %s: wall %.2f, cpu %.2f\n", l, tw / sw, tc / sc}'
done
