#!/usr/bin/env bash
# Builds tests/bridge-crate against the proc macro and runs its tests: the
# macros on real code, end to end through rustc.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo
export CARGO_TARGET_DIR="$root/target/bridge-crate"
cd "$root/tests/bridge-crate"
cargo test --offline
