#!/usr/bin/env bash
# Builds tests/bridge-crate against the proc macro and runs its tests: the
# macros on real code, end to end through rustc.
set -euo pipefail
root="${TFWRAP_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
export PATH="$HOME/.cargo/bin:$PATH"
if ! command -v cargo >/dev/null 2>&1; then
  echo "cargo not found: skipping"
  exit 77
fi
export CARGO_TARGET_DIR="$root/target/bridge-crate"
cd "$root/tests/bridge-crate"
cargo test --offline
