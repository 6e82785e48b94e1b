# shellcheck shell=bash
# Sourced by the scripts in tests/scripts/ (and tests/corpus/corpus_setup.sh): the
# source tree, the Rust toolchain on PATH, and the checks that skip a test.
# A skipped test exits with 77, which CTest reports as skipped; every skip
# prints one "skipped: REASON" line, which scripts/test.sh collects.
#
# Two kinds of absence. What a machine may lack for good (a CPU feature,
# another architecture) skips the test. What the project's machines always
# have (the tools scripts/install-deps.sh installs, the Rust toolchain with
# clippy and the standard library's rendered sources, the built
# tfwrap-expand) skips only on a developer's machine: under CI=true it fails
# the test, so a green CI run cannot hide a suite that never ran.
#
#   root                the source tree: $TFWRAP_SOURCE_DIR, which CTest sets,
#                       or the tree this file is in
#   skip MESSAGE        prints "skipped: MESSAGE" and exits 77
#   missing MESSAGE     a tool the project provides is absent: under CI=true
#                       prints "FAIL: MESSAGE ..." and exits 1, elsewhere skips
#   missing_part MESSAGE  the same for one part of a test: under CI=true
#                       fails, elsewhere prints "note: MESSAGE" and returns
#   need_commands CMD…  `missing` unless every CMD is on PATH
#   need_clippy         `missing` unless `cargo clippy` runs
#   need_debian_rust    `missing` unless Debian's /usr/bin/cargo and
#                       /usr/bin/rustc are there
#   need_expand         `missing` unless $TFWRAP_EXPAND names the built
#                       tfwrap-expand; sets EXPAND to its absolute path
#   need_rendered_sources  `missing` unless rustc, python3 and the standard
#                       library's rendered sources are there; sets html_dir
#   cpu_has FEATURE…    whether the CPU has every FEATURE, as the flags of
#                       /proc/cpuinfo name them (avx2, fma, sse2)
#   skip_unless_cpu_has FEATURE…  `skip "this CPU lacks FEATURE"` for the
#                       first FEATURE the CPU lacks, under CI=true too. A
#                       script calls it after the parts that run on any CPU,
#                       so that those still pass or fail, and a run whose
#                       feature-enabled checks were left out shows as skipped
#
# rustup's toolchain comes first on PATH, ahead of any system Rust.

root="${TFWRAP_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
export PATH="$HOME/.cargo/bin:$PATH"

skip() {
  echo "skipped: $*"
  exit 77
}

in_ci() { [[ ${CI:-} == true ]]; }

missing() {
  if in_ci; then
    echo "FAIL: $* (CI=true: the project installs this, so its absence is a failure, not a skip)"
    exit 1
  fi
  skip "$*"
}

missing_part() {
  if in_ci; then
    echo "FAIL: $* (CI=true: the project installs this, so its absence is a failure, not a skip)"
    exit 1
  fi
  echo "note: $*"
}

need_commands() {
  local cmd
  for cmd in "$@"; do
    command -v "$cmd" >/dev/null 2>&1 || missing "$cmd not found"
  done
}

have_clippy() { cargo clippy --version >/dev/null 2>&1; }

need_clippy() {
  need_commands cargo
  have_clippy || missing "clippy not found (cargo clippy)"
}

need_debian_rust() {
  [[ -x /usr/bin/cargo && -x /usr/bin/rustc ]] ||
    missing "Debian's cargo and rustc are not installed (/usr/bin/cargo, /usr/bin/rustc)"
}

# debian_rust_env WORK: only Debian's tools on PATH, so that cargo cannot
# find rustup's rustc, with a cargo home and a target folder under WORK.
debian_rust_env() {
  export PATH=/usr/bin:/bin RUSTC=/usr/bin/rustc CARGO_HOME="$1/cargo-home"
  export CARGO_TARGET_DIR="$1/target"
  unset RUSTFLAGS RUSTUP_TOOLCHAIN
}

# use_this_tfwrap MANIFEST: a copied crate's relative path dependency on
# tfwrap made to point at this checkout.
use_this_tfwrap() {
  sed -i "s|^tfwrap = { path = \"[./]*\" }|tfwrap = { path = \"$root\" }|" "$1"
  grep -q "path = \"$root\"" "$1" || { echo "FAIL: no path dependency on tfwrap in $1"; exit 1; }
}

# build_without_warnings LOG COMMAND...: runs the build COMMAND with its
# messages in LOG; fails, showing them, when it fails or warns.
build_without_warnings() {
  local log=$1
  shift
  "$@" 2>"$log" || { cat "$log"; exit 1; }
  if grep -q '^warning' "$log"; then
    echo "FAIL: the build warns:"; cat "$log"; exit 1
  fi
}

# has_tests LISTING NAME...: each NAME is a test in LISTING, the output of
# a test binary's `--list`.
has_tests() {
  local listing=$1 name
  shift
  for name in "$@"; do
    grep -qx "$name: test" <<<"$listing" || { echo "FAIL: no test $name in:"; echo "$listing"; exit 1; }
  done
}

need_expand() {
  EXPAND=${TFWRAP_EXPAND:-}
  [[ -n $EXPAND && -x $EXPAND ]] || missing "TFWRAP_EXPAND does not name the built tfwrap-expand"
  EXPAND=$(cd "$(dirname "$EXPAND")" && pwd)/$(basename "$EXPAND")  # callers may cd elsewhere
}

need_rendered_sources() {
  need_commands rustc python3
  html_dir="$(rustc --print sysroot)/share/doc/rust/html/src"
  [[ -d $html_dir ]] || missing "no rendered sources at $html_dir"
}

cpu_has() {
  local flags feature
  flags=$(grep -m 1 '^flags' /proc/cpuinfo 2>/dev/null) || return 1
  flags=" ${flags#*:} "
  for feature in "$@"; do
    [[ $flags == *" $feature "* ]] || return 1
  done
}

skip_unless_cpu_has() {
  local feature
  for feature in "$@"; do
    cpu_has "$feature" || skip "this CPU lacks $feature"
  done
}

# Round trips over many files with a list of expected failures (the corpus
# tests):
#   load_exceptions FILE  reads `path reason...` lines of tests/corpus/FILE (blank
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
  done <"$root/tests/corpus/$1"
}

count_checked() {
  local name=$1 status=$2 list=$3 note=${4:-}
  files=$((files + 1))
  if ((status == 0)); then
    passed=$((passed + 1))
    if [[ -n ${expected_failure[$name]+x} ]]; then
      echo "STALE EXCEPTION: $name passes now; remove it from tests/corpus/$list"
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
