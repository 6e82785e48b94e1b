#!/usr/bin/env bash
# Run-pass through macro_rules!: kernels stamped out by declarative macros,
# with every fragment kind in every position the language allows, compile
# under #[unsafe_target_feature] and compute the right results.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo
CARGO_TARGET_DIR="$root/target/fragments-run-pass" \
  cargo test --offline -q --manifest-path "$root/tests/crates/fragments-run-pass/Cargo.toml"
echo "fragments run-pass: ok"
