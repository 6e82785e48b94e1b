#!/usr/bin/env bash
# Clones the committed tree and builds it as a user would: `cargo build
# --offline` with nothing but the system C++ compiler, then `cargo test
# --offline` (doc examples and examples/). Prints the cold build time.
#
# What it tests is the last commit (HEAD), not the working tree: uncommitted
# changes are not in the clone, and the script says so when there are any.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo git
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git clone --quiet --no-hardlinks "$root" "$work/tfwrap"
echo "testing the last commit ($(git -C "$root" rev-parse --short HEAD)), not the working tree"
if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
  echo "note: the working tree has uncommitted changes; this test does not see them"
fi
export CARGO_TARGET_DIR="$work/target"
cd "$work/tfwrap"
start=$(date +%s.%N)
cargo build --offline
end=$(date +%s.%N)
awk -v a="$start" -v b="$end" 'BEGIN { printf "cold debug build of tfwrap: %.1f s\n", b - a }'
cargo test --offline
