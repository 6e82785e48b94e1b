#!/usr/bin/env bash
# Run-pass for `$crate`: a macro_rules! library stamps out functions, impls,
# modules and specialised modules with `$crate` paths under the attributes,
# in its own crate and in a second one (tests/crates/crate-run-pass), and the
# results are checked; a macro of the second crate passes its own `$crate`
# paths to the first one's, so one item holds the `$crate` of both. Then the
# same again with Debian 12's Rust (/usr/bin/cargo and /usr/bin/rustc 1.63),
# as tests/scripts/cargo_debian_rust.sh builds: in a scratch copy, with its
# own CARGO_HOME and target directory. Without Debian's Rust that second run
# is left out, and the test ends as skipped (under CI=true, as failed: the
# project installs it).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo
CARGO_TARGET_DIR="$root/target/crate-run-pass" \
  cargo test --offline -q --manifest-path "$root/tests/crates/crate-run-pass/Cargo.toml" --workspace
echo "crate run-pass: ok"

need_debian_rust
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/tests/crates/crate-run-pass" "$work/crate"
# Debian's cargo 1.65 reads no lock file of format 4; it writes its own.
rm -f "$work/crate/Cargo.lock"
use_this_tfwrap "$work/crate/lib/Cargo.toml"
(
  debian_rust_env "$work"
  cd "$work/crate"
  echo "== $(/usr/bin/rustc --version), $(/usr/bin/cargo --version)"
  /usr/bin/cargo test --offline -q --workspace
)
echo "crate run-pass with Debian's Rust: ok"
# The tests check the results on a CPU with SSE2 only (every x86-64 has it).
skip_unless_cpu_has sse2
