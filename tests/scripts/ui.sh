#!/usr/bin/env bash
# The rustc-driven UI fixtures under tests/ui/ (see tests/ui/README.md).
set -euo pipefail
root="${TFWRAP_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
exec bash "$root/tests/ui/run.sh"
