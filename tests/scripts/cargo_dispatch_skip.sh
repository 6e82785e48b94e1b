#!/usr/bin/env bash
# A copy this CPU cannot run has its tests skipped, not run: a crate written
# to a scratch directory specialises a module for SSE2 and for one x86
# feature this CPU lacks, and puts it under `#[tfwrap::dispatch]`. The
# feature is the first of a list that rustc accepts in `#[target_feature]`
# and `is_x86_feature_detected!` and that a small compiled probe finds
# missing (/proc/cpuinfo names features otherwise, and a kernel may leave a
# flag out). Each test body leaves a marker file naming its copy when it
# runs.
# - `cargo test -- --nocapture`: passes; each test of the missing copy
#   prints "skipped: this CPU lacks FEATURE" and leaves no marker, while the
#   SSE2 copy's tests (a plain one and a `should_panic` one) run and leave
#   theirs; the entry point calls the SSE2 copy, the only one `runnable()`
#   lists; TFWRAP_TEST_EVERY_COPY=0 changes nothing;
# - with TFWRAP_TEST_EVERY_COPY=1: the wrappers of the missing copy fail,
#   saying why, those of SSE2 still pass, and the missing copy's bodies
#   still did not run.
# A CPU that has every listed feature skips the test.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo rustc
[[ $(uname -m) == x86_64 ]] || skip "not x86-64"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Features that some x86-64 CPUs lack, rarest first; only names that are
# identifiers, since a copy's module is named after its feature.
candidates=(sha512 sm3 sm4 avx512fp16 avxvnniint16 avxvnniint8 avxneconvert avxifma kl widekl
  avx512vp2intersect avx512bf16 avx512vbmi2 avx512f gfni vaes sha avx2 fma)
feature=
for candidate in "${candidates[@]}"; do
  cat >"$tmp/probe.rs" <<RS
#[target_feature(enable = "$candidate")]
unsafe fn enabled() {}
fn main() {
    let _ = enabled as unsafe fn();
    print!("{}", is_x86_feature_detected!("$candidate"));
}
RS
  # A name this rustc does not accept (or only on nightly) is left out.
  rustc --edition 2021 -o "$tmp/probe" "$tmp/probe.rs" 2>/dev/null || continue
  if [[ $("$tmp/probe") == false ]]; then
    feature=$candidate
    break
  fi
done
[[ -n $feature ]] || skip "this CPU has every feature of the list (${candidates[*]})"
echo "== a copy for $feature, which this CPU lacks"

crate="$tmp/crate"
mkdir -p "$crate/src"
cat >"$crate/Cargo.toml" <<TOML
[package]
name = "tfwrap-dispatch-skip"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
tfwrap = { path = "$root" }

[workspace]
TOML
cat >"$crate/src/lib.rs" <<RS
#![deny(warnings)]

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "$feature")]
pub mod simd {
    #[for_target_feature("sse2")]
    pub const NAME: &str = "sse2";
    #[for_target_feature("$feature")]
    pub const NAME: &str = "$feature";

    pub fn name() -> &'static str {
        NAME
    }

    /// Leaves the file TEST-COPY in \$MARKERS: that test ran in that copy.
    #[cfg(test)]
    fn mark(test: &str) {
        let dir = std::env::var_os("MARKERS").expect("MARKERS names a directory");
        std::fs::write(std::path::Path::new(&dir).join(format!("{}-{}", test, NAME)), NAME).unwrap();
    }

    #[cfg(test)]
    mod tests {
        use super::*;

        #[test]
        fn plain() {
            mark("plain");
            assert_eq!(name(), NAME);
        }

        #[test]
        #[should_panic(expected = "as it should")]
        fn should_panic() {
            mark("should_panic");
            panic!("{} panics, as it should", NAME);
        }
    }
}

#[test]
fn entry_points_call_the_copy_this_cpu_runs() {
    assert_eq!(simd::name(), "sse2");
    let runnable: Vec<&str> = simd::copies::runnable().map(|level| level.name).collect();
    assert_eq!(runnable, ["simd_sse2"]);
}
RS

export CARGO_TARGET_DIR="$root/target/dispatch-skip"
export RUST_BACKTRACE=0
markers="$tmp/markers"
# run_tests NAME [VAR=VALUE...] -- [TEST ARGS...]: cargo test with a fresh
# marker directory; stdout in $tmp/NAME.out, stderr in $tmp/NAME.err, the
# exit status in $status.
run_tests() {
  name=$1
  shift
  local vars=()
  while [[ $1 != -- ]]; do vars+=("$1"); shift; done
  shift
  rm -rf "$markers" && mkdir "$markers"
  status=0
  env MARKERS="$markers" "${vars[@]}" cargo test --offline --manifest-path "$crate/Cargo.toml" --lib -- "$@" \
    >"$tmp/$name.out" 2>"$tmp/$name.err" || status=$?
}
fail() {
  echo "FAIL: $name: $*"
  cat "$tmp/$name.out" "$tmp/$name.err"
  exit 1
}
status_is() {  # status_is zero|nonzero
  if [[ $1 == zero ]]; then ((status == 0)) || fail "cargo test exited with $status"
  else ((status != 0)) || fail "cargo test passed"; fi
}
# Result lines, and the output each test printed: libtest shows a passing
# test's output under --show-output and a failing one's always, each after
# a line `---- TEST stdout ----`.
result_is() {  # result_is TEST COPY ok|FAILED
  grep -qxE "test simd::tests::$1::$2 \.\.\. $3" "$tmp/$name.out" || fail "expected $1::$2 ... $3"
}
printed() {  # printed TEST COPY LINE: the test printed LINE
  awk -v head="---- simd::tests::$1::$2 stdout ----" -v want="$3" '
    $0 == head { inside = 1; next }
    /^---- .* ----$/ || /^(successes|failures):$/ { inside = 0 }
    inside && index($0, want) { found = 1 }
    END { exit !found }' "$tmp/$name.out" || fail "$1::$2 did not print: $3"
}
markers_are() {  # the markers left, sorted, against the expected ones
  local left
  left=$(find "$markers" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')
  [[ $left == "$*" ]] || fail "markers left: '$left', expected '$*'"
}
skipped="skipped: this CPU lacks $feature"

# The skip, as a developer sees it.
run_tests nocapture -- --nocapture
status_is zero
[[ $(grep -oF "$skipped" "$tmp/$name.out" | wc -l) == 2 ]] || fail "expected '$skipped' twice"
markers_are "plain-sse2 should_panic-sse2 "
# The same per test, with TFWRAP_TEST_EVERY_COPY unset and set to 0.
for vars in "" "TFWRAP_TEST_EVERY_COPY=0"; do
  # shellcheck disable=SC2086 # no variable or one VAR=VALUE
  run_tests "show_output${vars:+_every_copy_0}" $vars -- --show-output
  status_is zero
  for test in plain should_panic; do
    result_is "$test" sse2 ok
    result_is "$test" "$feature" ok
    printed "$test" "$feature" "$skipped"
  done
  grep -qxF "test entry_points_call_the_copy_this_cpu_runs ... ok" "$tmp/$name.out" || fail "the entry point test"
  markers_are "plain-sse2 should_panic-sse2 "
done
echo "skipped, with the message, and the copy's test bodies did not run"

run_tests every_copy TFWRAP_TEST_EVERY_COPY=1 --
status_is nonzero
for test in plain should_panic; do
  result_is "$test" sse2 ok
  result_is "$test" "$feature" FAILED
  printed "$test" "$feature" "this CPU lacks $feature, and TFWRAP_TEST_EVERY_COPY=1 asks for every copy"
done
if grep -qF "skipped: " "$tmp/$name.out"; then fail "a test was skipped"; fi
markers_are "plain-sse2 should_panic-sse2 "
echo "TFWRAP_TEST_EVERY_COPY=1: the wrappers fail, and the copy's test bodies still did not run"
echo "dispatch skip: ok"
