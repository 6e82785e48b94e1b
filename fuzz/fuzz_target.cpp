// libFuzzer entry: one input through the core (see tests/support/harness.hpp
// for the input layout and the checks). A failed check aborts, so libFuzzer
// keeps the input.
#include <cstdio>
#include <cstdlib>

#include "harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto failure = tfwrap::fuzz::run_one({data, size})) {
    std::fprintf(stderr, "tfwrap fuzz check failed: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
