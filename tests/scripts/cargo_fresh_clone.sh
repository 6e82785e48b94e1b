#!/usr/bin/env bash
# Clones the committed tree and builds it as a user would: `cargo build
# --offline` with nothing but the system C++ compiler, then `cargo test
# --offline` (doc examples and examples/). Prints the cold build time.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo git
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
