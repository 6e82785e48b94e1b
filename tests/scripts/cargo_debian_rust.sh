#!/usr/bin/env bash
# Builds the macro and tests/crates/debian-rust with Debian 12's Rust
# (/usr/bin/cargo 1.65 and /usr/bin/rustc 1.63) and runs the crate's tests:
# build.rs and the shim keep to the rust-version Cargo.toml declares, and
# the output's older forms (an `unsafe fn` under `forbid` where 1.86 has a
# safe target-feature function) compile in a crate that forbids
# `unsafe_op_in_unsafe_fn` itself. Its module under `#[tfwrap::dispatch]`
# builds without a warning, its tests run once per copy (listed for SSE2 and
# AVX2), and tests/dispatch_limit.rs checks the entry points, the copies'
# table and `limit` there. The 2015 trait-path crate of
# tests/crates/faithful runs there too. The crates are copied to a scratch
# directory with their own CARGO_HOME and target directory, so nothing of
# the usual toolchain's state is shared. The crate's results need a CPU with
# AVX2: without it the builds still run and the test ends as skipped.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_debian_rust
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/tests/crates/debian-rust" "$work/crate"
use_this_tfwrap "$work/crate/Cargo.toml"
mkdir "$work/faithful"
cp -r "$root/tests/crates/faithful/ext" "$root/tests/crates/faithful/user2015" "$work/faithful/"
rm -f "$work"/faithful/*/Cargo.lock  # written by a newer cargo
use_this_tfwrap "$work/faithful/user2015/Cargo.toml"

debian_rust_env "$work"
cd "$work/crate"
echo "== $(/usr/bin/rustc --version), $(/usr/bin/cargo --version)"
build_without_warnings "$work/build.log" /usr/bin/cargo test --offline --no-run
/usr/bin/cargo test --offline
listed=$(/usr/bin/cargo test --offline --lib -- --list 2>/dev/null)
for test in sum_wraps_like_scalar panics_in_every_copy; do
  has_tests "$listed" "dispatch::dispatched::tests::$test::sse2" "dispatch::dispatched::tests::$test::avx2"
done
echo "== tests/crates/faithful/user2015"
/usr/bin/cargo test --offline --manifest-path "$work/faithful/user2015/Cargo.toml"
skip_unless_cpu_has avx2
echo "Debian's Rust: ok"
