#!/usr/bin/env bash
# build.rs picks the C++ compiler, its extra flags and the archiver from the
# variables C and C++ builds use, for the host: NAME_<host>, then
# NAME_<host with underscores>, HOST_NAME, NAME. One build of a tiny crate
# that depends on tfwrap by path, cross-compiling in cargo's sense
# (--target aarch64-unknown-linux-gnu; the crate is itself a proc macro, so
# everything is built for the host and no aarch64 standard library is
# needed), with a different position of the order chosen for each tool:
#   compiler  CXX_<host underscored> (a wrapper logging its arguments);
#             HOST_CXX, CXX and the aarch64 and TARGET_ ones fail if run
#   flags     CXXFLAGS_<host> (a probe define the wrapper must see); the
#             lower ones and the aarch64 ones add a define it must not see
#   archiver  HOST_AR (a wrapper around ar); AR and the aarch64 ones fail
# and cargo is told to rerun the script when any of the twelve changes.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo rustc c++ ar
host="$(rustc -vV | sed -n 's/^host: //p')"
[[ -n $host ]] || skip "rustc -vV names no host"
host_u="${host//-/_}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/crate/src"
cat > "$work/crate/Cargo.toml" <<TOML
[package]
name = "tool_vars_probe"
version = "0.0.0"
edition = "2021"
publish = false

[lib]
proc-macro = true

[dependencies]
tfwrap = { path = "$root" }

[workspace]
TOML
cat > "$work/crate/src/lib.rs" <<'RS'
#[cfg(target_arch = "x86_64")]
#[tfwrap::unsafe_target_feature("sse2")]
#[allow(dead_code)]
fn double(x: u32) -> u32 {
    x * 2
}
RS

cat > "$work/cxx" <<SH
#!/bin/sh
echo "\$*" >> "$work/cxx.log"
exec c++ "\$@"
SH
cat > "$work/ar" <<SH
#!/bin/sh
echo "\$*" >> "$work/ar.log"
exec ar "\$@"
SH
cat > "$work/wrong" <<SH
#!/bin/sh
echo "\$0 \$*" >> "$work/wrong.log"
exit 1
SH
chmod +x "$work/cxx" "$work/ar" "$work/wrong"

wrong="$work/wrong"
status=0
(
  cd "$work/crate"
  unset RUSTFLAGS CARGO_BUILD_TARGET RUSTC_WRAPPER CXX CXXFLAGS AR HOST_CXX HOST_CXXFLAGS HOST_AR
  env \
    "CXX_$host_u=$work/cxx" HOST_CXX="$wrong" CXX="$wrong" \
    CXX_aarch64_unknown_linux_gnu="$wrong" "CXX_aarch64-unknown-linux-gnu=$wrong" TARGET_CXX="$wrong" \
    "CXXFLAGS_$host=-DTOOL_VARS_PROBE" "CXXFLAGS_$host_u=-DWRONG_FLAGS" \
    HOST_CXXFLAGS=-DWRONG_FLAGS CXXFLAGS=-DWRONG_FLAGS \
    CXXFLAGS_aarch64_unknown_linux_gnu=-DWRONG_FLAGS TARGET_CXXFLAGS=-DWRONG_FLAGS \
    HOST_AR="$work/ar" AR="$wrong" AR_aarch64_unknown_linux_gnu="$wrong" TARGET_AR="$wrong" \
    CARGO_TARGET_DIR="$work/target" \
    cargo build --offline -q --target aarch64-unknown-linux-gnu
) > "$work/build.log" 2>&1 || status=$?

fail=0
if ((status != 0)); then
  echo "FAIL: cargo build exited with $status:"
  tail -n 30 "$work/build.log"
  fail=1
fi
if [[ -e $work/wrong.log ]]; then
  echo "FAIL: a tool from the wrong variable ran:"
  cat "$work/wrong.log"
  fail=1
fi
if ! grep -q -- '-c .*unity_0\.cpp' "$work/cxx.log" 2>/dev/null; then
  echo "FAIL: the compiler from CXX_$host_u did not compile the core"
  fail=1
elif ! grep -q -- '-DTOOL_VARS_PROBE' "$work/cxx.log" ||
     grep -q -- '-DWRONG_FLAGS' "$work/cxx.log"; then
  echo "FAIL: the compiler's flags are not CXXFLAGS_$host's:"
  head -n 2 "$work/cxx.log"
  fail=1
fi
if ! grep -q 'libtfwrap_core\.a' "$work/ar.log" 2>/dev/null; then
  echo "FAIL: the archiver from HOST_AR did not make the core's library"
  fail=1
fi
# Cargo must rerun the script when any variable of the order changes.
outputs=("$work"/target/debug/build/tfwrap-*/output)
for tool in CXX CXXFLAGS AR; do
  for var in "${tool}_$host" "${tool}_$host_u" "HOST_$tool" "$tool"; do
    if ! grep -qx "cargo:rerun-if-env-changed=$var" "${outputs[@]}" 2>/dev/null; then
      echo "FAIL: build.rs does not tell cargo about $var"
      fail=1
    fi
  done
done
((fail == 0)) || exit 1
echo "ok: CXX_$host_u, CXXFLAGS_$host and HOST_AR chosen; the lower and the aarch64 ones unread"
