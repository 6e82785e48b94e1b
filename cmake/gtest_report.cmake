# tfwrap_add_gtest(TARGET): registers a GoogleTest binary as one CTest test,
# named after the target, that runs all its cases in one process. Starting a
# process per case cost far more than the cases themselves.
#
# The cases still count one by one: --gtest_output leaves gtest's own report,
# a testcase per case, at gtest/TARGET.xml in the top build directory, which
# scripts/skipped_tests.py reads in place of CTest's one result for the test.
# A failed run's output (--output-on-failure) names each failing case at its
# failure and again in gtest's closing summary; a crash or a sanitizer's
# report comes right after the "[ RUN      ]" line of the case it hit.
function(tfwrap_add_gtest target)
  add_test(NAME ${target}
    COMMAND ${target} --gtest_output=xml:${CMAKE_BINARY_DIR}/gtest/${target}.xml)
endfunction()
