#!/usr/bin/env bash
# Builds everything and runs every test through CTest: first the unit tests,
# the CLI and the small script tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the full suite (the same again, the
# corpora and the rustc-driven suites) in a RelWithDebInfo build. Ends with
# the skipped and the failed tests of both runs, the reason each printed, and
# one line of totals ("tests: N passed, N failed, N skipped") in which each
# GoogleTest case counts as one test. Under CI=true (.ci/run) a test whose
# tool the project installs fails instead of skipping
# (tests/scripts/common.bash).
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="$HOME/.cargo/bin:$PATH"
jobs=$(nproc)

bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTFWRAP_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"

# Both runs go on when one fails, so the summary covers both. The gtest
# reports of an earlier run go first: a binary that crashes writes none, and
# the summary must not count an old one in its place.
status=0
echo "== unit tests and CLI under ASan+UBSan"
# The rustc-driven suites and the two corpora run once, in the full suite:
# they check what the core makes of their inputs, the same in either build,
# and the crate corpus alone takes 40 to 75 s under the sanitizers (about
# 14 s in the full suite), the longest test of this run by far. The
# sanitizers get the unit tests (the fuzz findings among them), the CLI and
# the small fixtures; build.rs's tests and the skip policy's run no core
# code, so they too run once.
rm -rf build-asan/gtest
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" \
  -E '^(cargo_|ui$|corpus$|corpus_crates$|lexer_vs_rustc$|build_rs_version$|skip_policy$)' \
  --output-junit "$PWD/build-asan/ctest-junit.xml" || status=1

echo "== full suite"
rm -rf build/gtest
ctest --test-dir build --output-on-failure -j"$jobs" --output-junit "$PWD/build/ctest-junit.xml" ||
  status=1

echo "== skipped and failed tests"
python3 scripts/skipped_tests.py "ASan+UBSan=build-asan/ctest-junit.xml" "full suite=build/ctest-junit.xml" ||
  status=1
exit "$status"
