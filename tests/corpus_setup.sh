# Sourced by the corpus tests: checks what they need (exit 77 to skip) and
# extracts the standard library's rendered sources into "$tmp/src".
# Sets EXPAND (absolute path of tfwrap-expand), SOURCE_DIR, html_dir and tmp.
EXPAND=${TFWRAP_EXPAND:-}
SOURCE_DIR=${TFWRAP_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
PATH=$PATH:$HOME/.cargo/bin
if [[ -z $EXPAND || ! -x $EXPAND ]]; then
  echo "skipped: TFWRAP_EXPAND does not name the built tfwrap-expand"
  exit 77
fi
EXPAND=$(cd "$(dirname "$EXPAND")" && pwd)/$(basename "$EXPAND")  # callers may cd elsewhere
if ! command -v rustc >/dev/null || ! command -v python3 >/dev/null; then
  echo "skipped: rustc or python3 is not on PATH"
  exit 77
fi
html_dir="$(rustc --print sysroot)/share/doc/rust/html/src"
if [[ ! -d $html_dir ]]; then
  echo "skipped: no rendered sources at $html_dir"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$SOURCE_DIR/scripts/extract_corpus.py" "$tmp/src" "$html_dir" >/dev/null || exit 1
