#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
# rustc and cargo are Debian's own (1.63 and 1.65 in Debian 12), in /usr/bin:
# tests/scripts/cargo_debian_rust.sh builds the macro with them. The usual
# toolchain comes from rustup, in ~/.cargo/bin.
packages=(cmake g++ clang libgtest-dev libbenchmark-dev python3 rustc cargo)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && apt-get install -y -qq "${missing[@]}"
  else
    sudo apt-get update -qq && sudo apt-get install -y -qq "${missing[@]}"
  fi
fi
if ! command -v cargo >/dev/null 2>&1 && [ ! -x "$HOME/.cargo/bin/cargo" ]; then
  echo "warning: no Rust toolchain found; the rustc-driven tests will be skipped" >&2
fi
