#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it.
#   fuzz/run.sh [SECONDS [WORKERS]]     default: 60 seconds, 1 worker
# The growing corpus lives in build-fuzz/corpus (seeded from fuzz/corpus),
# crashers in build-fuzz/artifacts. Reproduce one with
#   build-fuzz/tfwrap_fuzz build-fuzz/artifacts/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
workers=${2:-1}
build=build-fuzz

cmake -S . -B "$build" -DTFWRAP_FUZZ=ON -DTFWRAP_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tfwrap_fuzz -j"$(nproc)"

mkdir -p "$build/corpus" "$build/artifacts"
cp -n fuzz/corpus/* "$build/corpus/" 2>/dev/null || true

# shellcheck source-path=SCRIPTDIR source=options.bash
source fuzz/options.bash
args=("${fuzz_exit_args[@]}" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -dict=fuzz/rust.dict
      -max_total_time="$seconds" -print_final_stats=1
      -artifact_prefix="$build/artifacts/")
if [ "$workers" -gt 1 ]; then
  # Parallel workers share the corpus directory; each stops at the time limit.
  args+=(-fork="$workers" -ignore_crashes=1)
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/tfwrap_fuzz" "${args[@]}" "$build/corpus"
