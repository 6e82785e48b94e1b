#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests, the CLI, corpus and
# rustc-driven suites (through CTest), then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer. Ends with the skipped tests
# of both runs, the reason each printed, and one line of totals
# ("tests: N passed, N failed, N skipped"). Under CI=true (.ci/run) a test
# whose tool the project installs fails instead of skipping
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

# Both runs go on when one fails, so the summary covers both.
status=0
echo "== unit tests and CLI under ASan+UBSan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -E '^(cargo_|ui$|corpus$|lexer_vs_rustc$)' \
  --output-junit "$PWD/build-asan/ctest-junit.xml" || status=1

echo "== full suite"
ctest --test-dir build --output-on-failure -j"$jobs" --output-junit "$PWD/build/ctest-junit.xml" ||
  status=1

echo "== skipped tests"
python3 scripts/skipped_tests.py "ASan+UBSan=build-asan/ctest-junit.xml" "full suite=build/ctest-junit.xml"
exit "$status"
