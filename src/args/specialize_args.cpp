/*
 * Parses a comma-separated list of feature strings, some wrapped in conditional(...), by
 * descending from the list to each argument. parse_specialize_args sets up the input, and the list
 * parser calls the argument parser until the input ends. A conditional argument is read through a
 * nested input over its parentheses. The first error ends the parse, as TFW_TRY and TFW_CHECK hand
 * it to the caller.
 */
#include "args/specialize_args.hpp"

namespace tfwrap {

namespace {

/// A comma. Unlike other expectations it never reports an end of input:
/// a missing comma is "expected `,`" at the scope span.
Result<Token> expect_comma(ParseInput& in) {
  if (in.at_end()) return Error::at(in.scope(), "expected `,`");
  TFW_TRY(comma, in.expect_punct(','));
  return *comma;
}

}  // namespace

bool ConditionalKeyword::peek(const ParseInput& in) { return in.at_keyword("conditional"); }

ConditionalKeyword ConditionalKeyword::parse(ParseInput& in) {
  return ConditionalKeyword{.span = in.bump()->span};
}

Result<Conditional> Conditional::parse(ParseInput& in) {
  TFW_TRY(lit, in.expect_string_or_fragment());
  TFW_CHECK(expect_comma(in));
  // Taking the rest uses up the nested input, so SpecializeArg::parse needs no end check after it.
  return Conditional{.lit = lit, .predicate = in.take_rest()};
}

Result<SpecializeArg> SpecializeArg::parse(ParseInput& in) {
  if (ConditionalKeyword::peek(in)) {
    ConditionalKeyword::parse(in);
    TFW_TRY(parens, in.expect_group(Delimiter::Parenthesis));
    ParseInput content = in.nested(parens);
    TFW_TRY(cond, Conditional::parse(content));
    return SpecializeArg{.literal = cond.lit, .predicate = std::move(cond.predicate)};
  }
  TFW_TRY(lit, in.expect_string_or_fragment());
  return SpecializeArg{.literal = lit, .predicate = std::nullopt};
}

Result<SpecializeArgs> SpecializeArgs::parse(ParseInput& in) {
  SpecializeArgs list;
  while (!in.at_end()) {
    TFW_TRY(arg, SpecializeArg::parse(in));
    list.args.push_back(std::move(arg));
    // Lets the last argument go without a comma. After a trailing comma the loop condition ends
    // the list instead.
    if (in.at_end()) break;
    TFW_TRY(comma, expect_comma(in));
    list.commas.push_back(comma);
  }
  return list;
}

Result<SpecializeArgs> parse_specialize_args(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  TFW_TRY(list, SpecializeArgs::parse(in));
  TFW_CHECK(in.expect_end());
  return list;
}

}  // namespace tfwrap
