#!/usr/bin/env bash
# Code under the macros means what it means without them, through rustc:
# trait impls resolve their bodies as written (editions 2015 and 2021, a
# trait from another crate), impls on unsized self types compile, items
# nested in a safe body keep their meaning, and an unsafe operation that
# another crate's macro puts into a safe body is an error (tests/crates/faithful/).
# The results of tests/crates/debian-rust need a CPU with AVX2: without it
# the rest runs and the test ends as skipped.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo
crates="$root/tests/crates/faithful"
export CARGO_TARGET_DIR="$root/target/faithful"
for crate in user user2015; do
  echo "== $crate"
  cargo test --offline -q --manifest-path "$crates/$crate/Cargo.toml"
done

echo "== hole: another crate's macro dereferences a pointer in a safe body"
if out=$(cargo build --offline -q --manifest-path "$crates/hole/Cargo.toml" 2>&1); then
  echo "FAIL: the hole crate compiled"; exit 1
fi
if ! grep -q 'error\[E0133\]: dereference of raw pointer is unsafe' <<<"$out"; then
  echo "FAIL: the hole crate failed for another reason:"; echo "$out"; exit 1
fi
echo "== tests/crates/debian-rust with this toolchain: every form under forbid(unsafe_op_in_unsafe_fn)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/tests/crates/debian-rust" "$work/crate"
use_this_tfwrap "$work/crate/Cargo.toml"
cargo test --offline -q --manifest-path "$work/crate/Cargo.toml"
skip_unless_cpu_has avx2
echo "faithful: ok"
