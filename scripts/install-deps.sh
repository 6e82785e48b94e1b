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
# Crate sources for the parser corpus (tests/corpus_crates.txt). Best effort:
# a package this Debian release lacks leaves its crate unchecked, never the
# build broken.
crate_packages=()
while read -r p _; do
  [[ -z $p || $p == \#* ]] && continue
  dpkg -s "$p" >/dev/null 2>&1 || crate_packages+=("$p")
done <"$(dirname "$0")/../tests/corpus_crates.txt"
if ((${#crate_packages[@]})); then
  echo "installing corpus crates: ${crate_packages[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq || true
  available=()
  for p in "${crate_packages[@]}"; do
    "${sudo_cmd[@]}" apt-cache show "$p" >/dev/null 2>&1 && available+=("$p")
  done
  if ((${#available[@]})); then
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${available[@]}" >/dev/null ||
      echo "warning: could not install the corpus crates; tests/scripts/corpus_crates.sh will skip them" >&2
  fi
fi
if ! command -v cargo >/dev/null 2>&1 && [ ! -x "$HOME/.cargo/bin/cargo" ]; then
  echo "warning: no Rust toolchain found; the rustc-driven tests will be skipped" >&2
fi
