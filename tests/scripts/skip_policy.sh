#!/usr/bin/env bash
# The skip helpers of common.bash and the summary of scripts/test.sh: a tool
# the project installs that is absent skips a test on a developer's machine
# and fails it under CI=true; a skip for the machine's own reasons (a CPU
# feature) stays a skip under CI; the summary counts the skipped tests of a
# CTest run, gives each one's "skipped: ..." reason, names the failed ones,
# counts a GoogleTest binary's cases one by one from its report, and totals
# the run.
set -u
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands python3 cmake ctest c++
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL [$1]: $2"
  failures=$((failures + 1))
}

# The CPU's flags for the cases of skip_unless_cpu_has: its first and last
# flag, and the first one less its last character, which names no flag.
read -r -a cpu_flags <<<"$(grep -m 1 '^flags' /proc/cpuinfo 2>/dev/null | cut -d: -f2)"
export FIRST_FLAG=${cpu_flags[0]:-} LAST_FLAG=${cpu_flags[-1]:-}
export CUT_FLAG=${FIRST_FLAG%?}
[[ -n $FIRST_FLAG && -n $CUT_FLAG ]] || echo "note: /proc/cpuinfo lists no flags; the CPU cases only see absent ones"

# name | CI | bash run after sourcing common.bash | exit status | first line
while IFS='|' read -r name ci snippet want_status want_line; do
  [[ -z $name ]] && continue
  out=$(CI=$ci bash -c "source '$root/tests/scripts/common.bash'; $snippet; echo reached" 2>&1)
  status=$?
  [[ $status == "$want_status" ]] || fail "$name" "exit status $status, expected $want_status; output: $out"
  [[ $(head -n 1 <<<"$out") == "$want_line"* ]] || fail "$name" "output starts with: $out"
  [[ $status != 0 || $out == *reached ]] || fail "$name" "returned without going on"
done <<'CASES'
command missing, developer||need_commands tfwrap_no_such_tool|77|skipped: tfwrap_no_such_tool not found
command missing, CI|true|need_commands tfwrap_no_such_tool|1|FAIL: tfwrap_no_such_tool not found
command present, CI|true|need_commands bash|0|reached
second command missing, CI|true|need_commands bash tfwrap_no_such_tool|1|FAIL: tfwrap_no_such_tool not found
CI other than true|1|need_commands tfwrap_no_such_tool|77|skipped:
no tfwrap-expand, developer||TFWRAP_EXPAND= need_expand|77|skipped: TFWRAP_EXPAND
no tfwrap-expand, CI|true|TFWRAP_EXPAND=/nonexistent/tfwrap-expand need_expand|1|FAIL: TFWRAP_EXPAND
no clippy, CI|true|HOME=/nonexistent PATH=/usr/bin:/bin need_clippy|1|FAIL:
no rendered sources, CI|true|PATH=/nonexistent need_rendered_sources|1|FAIL:
CPU feature absent, developer||skip "this CPU lacks avx512f"|77|skipped: this CPU lacks avx512f
CPU feature absent, CI|true|skip "this CPU lacks avx512f"|77|skipped: this CPU lacks avx512f
CPU check, feature absent, developer||skip_unless_cpu_has tfwrap_no_such_flag|77|skipped: this CPU lacks tfwrap_no_such_flag
CPU check, feature absent, CI|true|skip_unless_cpu_has tfwrap_no_such_flag|77|skipped: this CPU lacks tfwrap_no_such_flag
CPU check, second feature absent|true|skip_unless_cpu_has $FIRST_FLAG tfwrap_no_such_flag|77|skipped: this CPU lacks tfwrap_no_such_flag
CPU check, part of a flag|true|skip_unless_cpu_has ${CUT_FLAG:-tfwrap_no_such_flag}|77|skipped: this CPU lacks
CPU check, features present|true|skip_unless_cpu_has $FIRST_FLAG $LAST_FLAG|0|reached
part missing, developer||missing_part "clippy not found"|0|note: clippy not found
part missing, CI|true|missing_part "clippy not found"|1|FAIL: clippy not found
CASES

# The summary of a CTest run: a project whose tests pass, skip for a reason
# of their own, skip for a missing tool (outside CI) and fail, and whose
# GoogleTest binaries, registered as the project's own (tfwrap_add_gtest),
# count case by case: one with a passing, a failing, a skipped, a disabled
# and two parameterised cases, one that crashes in its second case before it
# writes its report, and one whose cases pass but which exits with 3.
mkdir -p "$tmp/project"
cat >"$tmp/project/cases.cpp" <<'CPP'
#include <cstdlib>
#include <gtest/gtest.h>
#if defined(FIXTURE_CASES)
TEST(Cases, Passes) { EXPECT_EQ(2, 1 + 1); }
TEST(Cases, Fails) { EXPECT_EQ(1, 2) << "one is not two"; }
TEST(Cases, Skips) { GTEST_SKIP() << "no such feature here"; }
TEST(Cases, DISABLED_Off) {}
class Param : public testing::TestWithParam<int> {};
TEST_P(Param, Positive) { EXPECT_GT(GetParam(), 0); }
INSTANTIATE_TEST_SUITE_P(Values, Param, testing::Values(1, 2));
#elif defined(FIXTURE_CRASH)
TEST(Crash, Passes) {}
TEST(Crash, Aborts) { std::abort(); }
#else
TEST(Exits, Passes) {}
#endif
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
#if !defined(FIXTURE_CASES) && !defined(FIXTURE_CRASH)
  status = 3;
#endif
  return status;
}
CPP
cat >"$tmp/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(skips CXX)
set(CMAKE_CXX_STANDARD 20)
enable_testing()
foreach(t "passes|true" "cpu|skip 'this CPU lacks avx512f'" "tool|need_commands tfwrap_no_such_tool"
          "fails|false")
  string(REPLACE "|" ";" t "\${t}")
  list(GET t 0 name)
  list(GET t 1 body)
  add_test(NAME \${name} COMMAND bash -c "source '$root/tests/scripts/common.bash'; echo before; \${body}")
  set_tests_properties(\${name} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
find_package(GTest REQUIRED)
include("$root/cmake/gtest_report.cmake")
foreach(binary cases crash exits)
  add_executable(\${binary} cases.cpp)
  string(TOUPPER "FIXTURE_\${binary}" mode)
  target_compile_definitions(\${binary} PRIVATE \${mode})
  target_link_libraries(\${binary} PRIVATE GTest::gtest)
  tfwrap_add_gtest(\${binary})
endforeach()
CMAKE
if ! { cmake -S "$tmp/project" -B "$tmp/build" && cmake --build "$tmp/build" -j3; } >"$tmp/cmake.log" 2>&1; then
  fail summary "cmake failed: $(tail -n 20 "$tmp/cmake.log")"
fi
CI='' ctest --test-dir "$tmp/build" --output-on-failure --output-junit "$tmp/build/junit.xml" >"$tmp/ctest.log" 2>&1
status=0
python3 "$root/scripts/skipped_tests.py" "fixture=$tmp/build/junit.xml" >"$tmp/summary" 2>&1 || status=$?
((status == 1)) || fail summary "skipped_tests.py exited with $status, expected 1 (a test failed)"
line=$(grep -n 'EXPECT_EQ(1, 2)' "$tmp/project/cases.cpp" | cut -d: -f1)
printf '%s\n' "skipped (fixture): 4 of 13 tests" "  cpu: this CPU lacks avx512f" \
  "  tool: tfwrap_no_such_tool not found" "  cases Cases.Skips: no such feature here" \
  "  cases Cases.DISABLED_Off: disabled" \
  "failed (fixture): fails: failed (its output is above)" \
  "failed (fixture): cases Cases.Fails: $tmp/project/cases.cpp:$line: Expected equality of these values: 1 2 one is not two" \
  "failed (fixture): crash: failed (its output is above)" \
  "failed (fixture): exits: failed outside its cases (its output is above)" \
  "tests: 5 passed, 4 failed, 4 skipped" >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/summary" >"$tmp/diff" || fail summary "$(cat "$tmp/diff")"
# CTest's output names a failing case, and the case a crash happened in.
for want in '[  FAILED  ] Cases.Fails' '[ RUN      ] Crash.Aborts'; do
  grep -qF -- "$want" "$tmp/ctest.log" || fail output "no \"$want\" in CTest's output"
done

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "skip policy: all passed"
