#!/usr/bin/env bash
# The rustc-driven UI fixtures under tests/ui/ (see tests/ui/README.md).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo rustc
exec bash "$root/tests/ui/run.sh"
