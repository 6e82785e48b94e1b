#!/usr/bin/env bash
# `#[tfwrap::dispatch]` on aarch64: tests/crates/dispatch-aarch64 specialises
# one module of NEON code for "neon", "aes,sha2" and "sve", built with Debian
# 12's Rust (/usr/bin/cargo 1.65, /usr/bin/rustc 1.63) for
# aarch64-unknown-linux-gnu and run under qemu-user. The proc macro is built
# for the host, as always.
# - on any machine: tfwrap-expand's expansion of the crate detects the
#   features with `::std::arch::is_aarch64_feature_detected!` under
#   `#[cfg(target_arch = "aarch64")]`, and the "aes,sha2" copy needs both;
# - the build does not warn, and every copy's test wrappers are there
#   (`kernels::TEST::neon`, `::aes_sha2`, `::sve`);
# - under QEMU_CPU=max (every feature) with TFWRAP_TEST_EVERY_COPY=1: every
#   copy's tests run, the entry points call the "sve" copy, agree with every
#   runnable copy and the scalar reference, `copies::runnable()` lists the
#   detected copies best first with "neon" last, and `copies::limit` moves
#   the entry points to each copy and back;
# - under QEMU_CPU=cortex-a53 (no SVE): the same with the "aes,sha2" copy
#   best, the "sve" copy's wrappers print that they skip, and with
#   TFWRAP_TEST_EVERY_COPY=1 exactly those wrappers fail.
# The run needs what CI does not install, and skips without it: Debian's
# standard library for aarch64 in rustc's sysroot (libstd-rust-dev:arm64,
# after `dpkg --add-architecture arm64 && apt-get update`: 34 MB to fetch,
# 185 MB installed, and its libc6:arm64 must have the host libc6's version,
# which can make apt upgrade the host's C library), the cross linker with its
# C library (gcc-aarch64-linux-gnu, libc6-dev-arm64-cross) and qemu-user (or
# qemu-user-static). The crate is copied to a scratch directory with its own
# CARGO_HOME and target directory, as in cargo_debian_rust.sh.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_expand
need_commands python3
target=aarch64-unknown-linux-gnu
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== the expansion detects with is_aarch64_feature_detected!"
"$EXPAND" "$root/tests/crates/dispatch-aarch64/src/lib.rs" >"$work/expanded.rs"
python3 - "$work/expanded.rs" <<'PY'
import re, sys
text = re.sub(r"\s+", "", open(sys.argv[1]).read())
detect = "".join(
    f'has[{i}]=::std::arch::is_aarch64_feature_detected!("{f}");'
    for i, f in enumerate(["neon", "aes", "sha2", "sve"]))
# What must be there, and how often.
wanted = {
    "the aarch64 detection": ('#[cfg(target_arch="aarch64")]fn__features()->[bool;4]'
                              '{letmuthas=[false;4];' + detect + 'has}', 1),
    "the x86 detection beside it": ('#[cfg(any(target_arch="x86",target_arch="x86_64"))]'
                                    'fn__features()->[bool;4]', 1),
    "the cfg! detection elsewhere": ('#[cfg(not(any(target_arch="x86",target_arch="x86_64",'
                                     'target_arch="aarch64")))]fn__features()->[bool;4]', 1),
    "the aes,sha2 copy needing both": ('ifhas[1]&&has[2]{detected|=2;}', 1),
    "the sve copy's two test wrappers": ('#[test]fnsve(){ifsuper::copies::__runs(2)'
                                         '{super::super::kernels_sve::', 2),
}
bad = [name for name, (form, count) in wanted.items() if text.count(form) != count]
for name in bad:
    print(f"FAIL: the expansion does not have {name}, or not as often as expected")
sys.exit(1 if bad else 0)
PY

echo "== what the aarch64 run needs"
need_debian_rust
absent=()
sysroot=$(/usr/bin/rustc --print sysroot)
compgen -G "$sysroot/lib/rustlib/$target/lib/libstd-*.rlib" >/dev/null ||
  absent+=("Debian's standard library for aarch64 (libstd-rust-dev:arm64)")
{ command -v aarch64-linux-gnu-gcc >/dev/null && [[ -f /usr/aarch64-linux-gnu/lib/Scrt1.o ]]; } ||
  absent+=("the aarch64 cross linker (gcc-aarch64-linux-gnu, libc6-dev-arm64-cross)")
qemu=$(command -v qemu-aarch64 || command -v qemu-aarch64-static || true)
[[ -n $qemu ]] || absent+=("qemu-user")
if ((${#absent[@]})); then
  list=$(printf '%s, ' "${absent[@]}")
  skip "not installed, which the aarch64 build and run need: ${list%, }"
fi

cp -r "$root/tests/crates/dispatch-aarch64" "$work/crate"
rm -f "$work/crate/Cargo.lock"
use_this_tfwrap "$work/crate/Cargo.toml"

# Debian's tools (and the cross tools beside them).
debian_rust_env "$work"
export CARGO_TARGET_AARCH64_UNKNOWN_LINUX_GNU_LINKER=aarch64-linux-gnu-gcc
export CARGO_TARGET_AARCH64_UNKNOWN_LINUX_GNU_RUNNER="$qemu -L /usr/aarch64-linux-gnu"
unset QEMU_CPU TFWRAP_TEST_EVERY_COPY TFWRAP_EXPECT_BEST
cd "$work/crate"
cargo_test() { /usr/bin/cargo test --offline --target "$target" "$@"; }

echo "== build: $(/usr/bin/rustc --version), $(/usr/bin/cargo --version), $($qemu --version | head -n 1)"
build_without_warnings "$work/build.log" cargo_test --no-run
listed=$(cargo_test --lib -- --list 2>/dev/null)
for test in sum_matches_scalar runs_where_its_features_are; do
  has_tests "$listed" "kernels::$test::neon" "kernels::$test::aes_sha2" "kernels::$test::sve"
done

echo "== QEMU_CPU=max: every copy runs"
QEMU_CPU=max TFWRAP_EXPECT_BEST=sve TFWRAP_TEST_EVERY_COPY=1 cargo_test

echo "== QEMU_CPU=cortex-a53: no SVE"
QEMU_CPU=cortex-a53 TFWRAP_EXPECT_BEST=aes,sha2 cargo_test -- --nocapture >"$work/a53.log" 2>&1 ||
  { cat "$work/a53.log"; exit 1; }
grep -E '^test result:' "$work/a53.log"
# The reason each wrapper prints, here reworded so that this script's own
# output names only its own skips.
skips=$(grep -c '^skipped: this CPU lacks sve$' "$work/a53.log" || true)
[[ $skips == 2 ]] || { echo "FAIL: $skips wrappers said they skip for sve, not 2"; cat "$work/a53.log"; exit 1; }
echo "the 2 wrappers of the sve copy said: this CPU lacks sve"
if QEMU_CPU=cortex-a53 TFWRAP_TEST_EVERY_COPY=1 cargo_test --lib >"$work/every.log" 2>&1; then
  echo "FAIL: TFWRAP_TEST_EVERY_COPY=1 passes on a CPU without SVE"; cat "$work/every.log"; exit 1
fi
failed=$(sed -n 's/^    \(kernels::[a-z_]*::[a-z_]*\)$/\1/p' "$work/every.log" | sort | tr '\n' ' ')
[[ $failed == "kernels::runs_where_its_features_are::sve kernels::sum_matches_scalar::sve " ]] ||
  { echo "FAIL: TFWRAP_TEST_EVERY_COPY=1 failed other tests: $failed"; cat "$work/every.log"; exit 1; }
grep -q 'this CPU lacks sve, and TFWRAP_TEST_EVERY_COPY=1 asks for every copy' "$work/every.log" ||
  { echo "FAIL: the wrappers failed for another reason"; cat "$work/every.log"; exit 1; }
echo "dispatch on aarch64: ok"
