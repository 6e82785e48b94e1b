/*
 * Reads the attribute's tokens left to right into a `DispatchArgs`, stopping at the first error;
 * the two arguments may come in either order.
 */
#include "dispatch/dispatch_args.hpp"

#include <string>

#include "syntax/parse.hpp"
#include "syntax/parse_input.hpp"

namespace tfwrap {

namespace {

constexpr std::string_view kExpectedArgument = "`fallback = path` or `static`";

Error given_twice(const Token& at) {
  return Error::at(at.span, {"`", at.text, "` is given twice"});
}

}  // namespace

Result<DispatchArgs> parse_dispatch_args(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  DispatchArgs args;
  while (!in.at_end()) {
    if (in.at_keyword("static")) {
      const Token& kw = *in.bump();
      // The keyword is already taken, so the error points at the repeat, not the first use.
      if (args.static_kw) return given_twice(kw);
      args.static_kw = kw;
    } else if (in.at_keyword("fallback")) {
      const Token& kw = *in.bump();
      if (args.fallback) return given_twice(kw);
      TFW_CHECK(in.expect_punct('='));
      if (in.at_end()) return Error::at(in.scope(), "expected a path after `fallback =`");
      TFW_TRY(path, parse_path(in));
      args.fallback.emplace(std::move(path));
    } else {
      return in.error_expected(kExpectedArgument);
    }
    // `static` ends here and `static,` at the loop's condition, while a lone `,` matches neither
    // keyword and is an error.
    if (in.at_end()) break;
    TFW_CHECK(in.expect_punct(','));
  }
  return args;
}

}  // namespace tfwrap
