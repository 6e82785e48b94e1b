// Finding the compile errors an expansion left in its output.
#pragma once

#include <span>
#include <vector>

#include "diagnostic.hpp"
#include "lexer/source_map.hpp"
#include "syntax/token.hpp"

namespace tfwrap::cli {

/// Every `::core::compile_error! { "message" }` in `flat`, at any depth, in
/// source order. The range runs from the first `:` to the message literal,
/// as the compiler reports such an error.
[[nodiscard]] std::vector<Diagnostic> find_compile_errors(std::span<const Token> flat,
                                                          const SourceMap& map);

}  // namespace tfwrap::cli
