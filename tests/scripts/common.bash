# shellcheck shell=bash
# Sourced by the scripts in tests/scripts/ (and tests/corpus_setup.sh): the
# source tree, the Rust toolchain on PATH, and the checks that skip a test.
# A skipped test exits with 77, which CTest reports as skipped.
#
#   root                the source tree: $TFWRAP_SOURCE_DIR, which CTest sets,
#                       or the tree this file is in
#   skip MESSAGE        prints "skipped: MESSAGE" and exits 77
#   need_commands CMD…  skips unless every CMD is on PATH
#   need_expand         skips unless $TFWRAP_EXPAND names the built
#                       tfwrap-expand; sets EXPAND to its absolute path
#   need_rendered_sources  skips unless rustc, python3 and the standard
#                       library's rendered sources are there; sets html_dir
#
# rustup's toolchain comes first on PATH, ahead of any system Rust.

root="${TFWRAP_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
export PATH="$HOME/.cargo/bin:$PATH"

skip() {
  echo "skipped: $*"
  exit 77
}

need_commands() {
  local cmd
  for cmd in "$@"; do
    command -v "$cmd" >/dev/null 2>&1 || skip "$cmd not found"
  done
}

need_expand() {
  EXPAND=${TFWRAP_EXPAND:-}
  [[ -n $EXPAND && -x $EXPAND ]] || skip "TFWRAP_EXPAND does not name the built tfwrap-expand"
  EXPAND=$(cd "$(dirname "$EXPAND")" && pwd)/$(basename "$EXPAND")  # callers may cd elsewhere
}

need_rendered_sources() {
  if ! command -v rustc >/dev/null || ! command -v python3 >/dev/null; then
    skip "rustc or python3 is not on PATH"
  fi
  html_dir="$(rustc --print sysroot)/share/doc/rust/html/src"
  [[ -d $html_dir ]] || skip "no rendered sources at $html_dir"
}

# Round trips over many files with a list of expected failures (the corpus
# tests):
#   load_exceptions FILE  reads `path reason...` lines of tests/FILE (blank
#                       lines and # comments skipped) into expected_failure
#   count_checked NAME STATUS FILE [NOTE]  counts one file NAME checked with
#                       exit status STATUS into files, passed, known, stale
#                       and unexpected; a listed file that passes is a stale
#                       exception, and the first ten unexpected failures
#                       print NAME, NOTE and the head of "$tmp/err"
declare -A expected_failure
files=0 passed=0 known=0 unexpected=0 stale=0

load_exceptions() {
  local path reason
  while read -r path reason; do
    [[ -z $path || $path == \#* ]] && continue
    expected_failure[$path]=$reason
  done <"$root/tests/$1"
}

count_checked() {
  local name=$1 status=$2 list=$3 note=${4:-}
  files=$((files + 1))
  if ((status == 0)); then
    passed=$((passed + 1))
    if [[ -n ${expected_failure[$name]+x} ]]; then
      echo "STALE EXCEPTION: $name passes now; remove it from tests/$list"
      stale=$((stale + 1))
    fi
  elif [[ -n ${expected_failure[$name]+x} ]]; then
    known=$((known + 1))
  else
    unexpected=$((unexpected + 1))
    if ((unexpected <= 10)); then
      echo "FAIL: $name$note"
      head -n 4 "$tmp/err"
    fi
  fi
}
