#!/usr/bin/env bash
# Installs what the benchmarks under benches/ need, when missing: callgrind,
# GNU time, and Debian's packaged sources of syn 1, quote and proc-macro2
# (the baseline; tfwrap itself never depends on them). The build tools
# (cmake, g++, libbenchmark-dev) come from scripts/install-deps.sh.
set -euo pipefail
packages=(valgrind time util-linux python3 librust-syn-dev librust-quote-dev librust-proc-macro2-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}"
fi
bash "$(dirname "$0")/../scripts/install-deps.sh"
