#!/usr/bin/env bash
# A fuzz target that crashes must fail, never read as skipped: run with the
# options of fuzz/options.bash (which fuzz/run.sh uses), a small libFuzzer
# target that aborts on one input exits with 1, not libFuzzer's 77. Needs
# clang++ with libFuzzer (scripts/install-deps.sh installs clang).
set -u
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
# shellcheck source-path=SCRIPTDIR source=../../fuzz/options.bash
source "$root/fuzz/options.bash"
need_commands clang++
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/target.cpp" <<'CPP'
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 5 && std::memcmp(data, "crash", 5) == 0) std::abort();
  return 0;
}
CPP
clang++ -fsanitize=fuzzer "$tmp/target.cpp" -o "$tmp/target" 2>"$tmp/build.err" ||
  missing "clang++ cannot build a libFuzzer target: $(head -n 1 "$tmp/build.err")"
mkdir "$tmp/corpus"
printf 'fine' >"$tmp/corpus/fine"
printf 'crash' >"$tmp/crash"

failures=0
# name | input | expected exit status
while IFS='|' read -r name input want; do
  "$tmp/target" "${fuzz_exit_args[@]}" -runs=0 "$tmp/$input" >"$tmp/out" 2>&1
  status=$?
  if [[ $status != "$want" ]]; then
    echo "FAIL [$name]: exit status $status, expected $want"
    tail -n 5 "$tmp/out"
    failures=$((failures + 1))
  fi
done <<'CASES'
clean corpus|corpus|0
crashing input|crash|1
CASES
((failures == 0)) || exit 1
echo "fuzz crash status: ok"
