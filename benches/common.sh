# shellcheck shell=bash disable=SC2034
# Sourced by the benchmark scripts: paths, the toolchain, an isolated cargo
# home that resolves crates from Debian's packaged sources, and helpers.
# Everything generated goes under $BENCH_DIR (default target/bench), which
# is never committed.

BENCH_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BENCH_SRC="$BENCH_ROOT/benches"
BENCH_DIR="${BENCH_DIR:-$BENCH_ROOT/target/bench}"
mkdir -p "$BENCH_DIR"
BENCH_DIR="$(cd "$BENCH_DIR" && pwd)"
export PATH="$HOME/.cargo/bin:$PATH"

die() { echo "error: $*" >&2; exit 2; }
command -v rustc >/dev/null || die "no rustc on PATH"

# The real toolchain binaries, not the rustup proxies: the proxy would run
# under the measurements too.
SYSROOT="$(rustc --print sysroot)"
export RUSTC="$SYSROOT/bin/rustc"
CARGO="$SYSROOT/bin/cargo"
[ -x "$CARGO" ] || CARGO="$(command -v cargo)"

# Debian's crate sources as the only registry, offline.
DEBIAN_REGISTRY=/usr/share/cargo/registry
export CARGO_HOME="$BENCH_DIR/cargo-home"
mkdir -p "$CARGO_HOME"
cat > "$CARGO_HOME/config.toml" <<TOML
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "$DEBIAN_REGISTRY"

[net]
offline = true
TOML
export CARGO_TERM_COLOR=never
unset RUSTFLAGS CARGO_BUILD_RUSTFLAGS CARGO_TARGET_DIR RUSTC_WRAPPER CARGO_BUILD_JOBS

need_debian_crates() {
  local c
  for c in syn-1 quote-1 proc-macro2-1 unicode-ident-1; do
    compgen -G "$DEBIAN_REGISTRY/$c.*" >/dev/null ||
      die "$DEBIAN_REGISTRY has no $c.x; run benches/install-deps.sh"
  done
}

need_tool() {
  command -v "$1" >/dev/null || die "$1 not found; run benches/install-deps.sh"
}

# Copies a committed helper crate (synwrap, syn-roundtrip) into the scratch
# directory, so no Cargo.lock or target/ appears under benches/.
stage_crate() {
  local name="$1" dest="$BENCH_DIR/crates/$1"
  mkdir -p "$dest/src"
  cp "$BENCH_SRC/$name/Cargo.toml" "$dest/Cargo.toml"
  printf '\n[workspace]\n' >> "$dest/Cargo.toml"
  cp "$BENCH_SRC/$name/src/"*.rs "$dest/src/"
  echo "$dest"
}

# Writes a library crate DIR whose root is FILE, depending on DEPS (lines of
# a [dependencies] table).
write_crate() {
  local dir="$1" name="$2" file="$3" deps="$4"
  mkdir -p "$dir/src"
  cat > "$dir/Cargo.toml" <<TOML
[package]
name = "$name"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
$deps

[workspace]
TOML
  cmp -s "$file" "$dir/src/lib.rs" 2>/dev/null || cp "$file" "$dir/src/lib.rs"
}

# Median of the numbers given as arguments.
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Builds tfwrap-expand and the Google Benchmark binary, optimised, with CMake.
build_core_release() {
  local b="$BENCH_DIR/build-release"
  cmake -S "$BENCH_ROOT" -B "$b" -DCMAKE_BUILD_TYPE=Release -DTFWRAP_TESTS=OFF \
    -DTFWRAP_BENCH="${1:-ON}" >"$BENCH_DIR/cmake-configure.log" 2>&1 ||
    { cat "$BENCH_DIR/cmake-configure.log" >&2; die "cmake configure failed"; }
  cmake --build "$b" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" >"$BENCH_DIR/cmake-build.log" 2>&1 ||
    { tail -50 "$BENCH_DIR/cmake-build.log" >&2; die "cmake build failed"; }
  TFWRAP_EXPAND="$b/tfwrap-expand"
  TFWRAP_BENCH_BIN="$b/tfwrap_bench"
}

machine_line() {
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load average $(cut -d' ' -f1-3 /proc/loadavg), $(rustc -V | cut -d' ' -f1-2), $(${CXX:-c++} --version | head -1)"
}
