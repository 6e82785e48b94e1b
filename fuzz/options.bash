# shellcheck shell=bash
# The libFuzzer options of every run of a fuzz target here: fuzz/run.sh and
# tests/scripts/fuzz_crash_status.sh source this file.
#
# libFuzzer exits with 77 on a crash, which is the exit code of a skipped
# test for CTest and tests/scripts/: a crash, a timeout or an out-of-memory
# run would read as "skipped". They exit with 1 instead.
# shellcheck disable=SC2034  # read by the scripts that source this file
fuzz_exit_args=(-error_exitcode=1 -timeout_exitcode=1)
