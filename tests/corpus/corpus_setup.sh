# shellcheck shell=bash
# Sourced by the corpus tests: checks what they need (skips when it is
# absent, fails under CI=true) and extracts the standard library's rendered
# sources into "$tmp/src".
# Sets EXPAND (absolute path of tfwrap-expand), root, html_dir and tmp
# (tests/scripts/common.bash).
# shellcheck source-path=SCRIPTDIR source=../scripts/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.bash"
need_expand
need_rendered_sources

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$root/scripts/extract_corpus.py" "$tmp/src" "$html_dir" >/dev/null || exit 1
