#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
here=$(dirname "$0")
source "$here/apt.bash"
# rustc and cargo are Debian's own (1.63 and 1.65 in Debian 12), in /usr/bin:
# tests/scripts/cargo_debian_rust.sh builds the macro with them. The usual
# toolchain comes from rustup, in ~/.cargo/bin.
install_missing cmake g++ clang libgtest-dev libbenchmark-dev python3 rustc cargo
# rustfmt, for `tfwrap-expand --pretty` (tests/scripts/cli.sh): rustup's
# default profile has it; where none runs, Debian's.
if ! PATH="$HOME/.cargo/bin:$PATH" rustfmt --version >/dev/null 2>&1; then
  install_missing rustfmt
fi
# Crate sources for the parser corpus (tests/corpus/corpus_crates.txt). Best effort:
# a package this Debian release lacks leaves its crate unchecked
# (tests/scripts/corpus_crates.sh skips it), never the build broken.
mapfile -t crates < <(sed -e 's/#.*//' -e 's/[[:space:]].*//' -e '/^$/d' "$here/../tests/corpus/corpus_crates.txt")
install_available "${crates[@]}"
if ! command -v cargo >/dev/null 2>&1 && [ ! -x "$HOME/.cargo/bin/cargo" ]; then
  echo "warning: no Rust toolchain found; the rustc-driven tests will be skipped" >&2
fi
