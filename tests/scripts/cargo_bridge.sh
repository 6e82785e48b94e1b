#!/usr/bin/env bash
# Builds tests/crates/bridge against the proc macro and runs its tests: the
# macros on real code, end to end through rustc. Most of its functions are
# AVX2 code, run only on a CPU with AVX2: without it the test ends as
# skipped.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo
export CARGO_TARGET_DIR="$root/target/bridge"
cd "$root/tests/crates/bridge"
cargo test --offline
skip_unless_cpu_has avx2
echo "bridge: ok"
