#!/usr/bin/env bash
# Clones the committed tree and builds it as a user would: `cargo build
# --offline` with nothing but the system C++ compiler, then `cargo test
# --offline` (doc examples and examples/). Prints the cold build time.
set -euo pipefail
root="${TFWRAP_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
export PATH="$HOME/.cargo/bin:$PATH"
if ! command -v cargo >/dev/null 2>&1 || ! command -v git >/dev/null 2>&1; then
  echo "cargo or git not found: skipping"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git clone --quiet --no-hardlinks "$root" "$work/tfwrap"
export CARGO_TARGET_DIR="$work/target"
cd "$work/tfwrap"
start=$(date +%s.%N)
cargo build --offline
end=$(date +%s.%N)
awk -v a="$start" -v b="$end" 'BEGIN { printf "cold debug build of tfwrap: %.1f s\n", b - a }'
cargo test --offline
