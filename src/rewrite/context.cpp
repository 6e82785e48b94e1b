/*
 * Builds the error's tokens in a fresh builder and returns them as a stream.
 */
#include "rewrite/context.hpp"

namespace tfwrap {

TokenStream ExpandContext::error(const Error& error) const {
  TokenBuilder out = builder();
  print_compile_error(out, error);
  return std::move(out).finish();
}

}  // namespace tfwrap
