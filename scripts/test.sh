#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests, the CLI, corpus and
# rustc-driven suites (through CTest), then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="$HOME/.cargo/bin:$PATH"
jobs=$(nproc)

bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTFWRAP_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
echo "== unit tests and CLI under ASan+UBSan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -E '^(cargo_|ui$|corpus$|lexer_vs_rustc$)'

echo "== full suite"
ctest --test-dir build --output-on-failure -j"$jobs"
