#!/usr/bin/env bash
# Run-pass for `$crate`: a macro_rules! library stamps out functions, impls,
# modules and specialised modules with `$crate` paths under the attributes,
# in its own crate and in a second one (tests/crate-run-pass), and the
# results are checked.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo
CARGO_TARGET_DIR="$root/target/crate-run-pass" \
  cargo test --offline -q --manifest-path "$root/tests/crate-run-pass/Cargo.toml" --workspace
echo "crate run-pass: ok"
