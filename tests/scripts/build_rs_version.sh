#!/usr/bin/env bash
# build.rs's reading of the compiler's version, without a real compiler:
# build.rs is compiled with `rustc --test` and its tests run. They read the
# `release:` line of `rustc -vV` output (a pre-release counts as the release
# before it; lines a wrapper adds are skipped; nothing else is a version)
# and run the reading on fake `rustc` scripts, which must give the minor
# version, or 0 and a one-line warning that says why (a non-zero exit, a
# missing command, garbage, `release: 2.0.0`).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands rustc
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The rest of the script (main, the unity units) is unused in a test build.
rustc --edition 2021 --test -A dead_code "$root/build.rs" -o "$tmp/build_rs_tests"
TMPDIR="$tmp" "$tmp/build_rs_tests"
