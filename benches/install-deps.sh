#!/usr/bin/env bash
# Installs what the benchmarks under benches/ need, when missing: callgrind,
# GNU time, and Debian's packaged sources of syn 1, quote and proc-macro2
# (the baseline; tfwrap itself never depends on them). The build tools
# (cmake, g++, libbenchmark-dev) come from scripts/install-deps.sh.
set -euo pipefail
source "$(dirname "$0")/../scripts/apt.bash"
install_missing valgrind time util-linux python3 librust-syn-dev librust-quote-dev librust-proc-macro2-dev
bash "$(dirname "$0")/../scripts/install-deps.sh"
