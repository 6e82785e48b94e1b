// Parse errors: message and position, for every entry point. Errors at the
// end of the input are reported at the scope span, given here a position of
// its own (99:1) so that it cannot be mistaken for a token's.
#include <gtest/gtest.h>

#include "parse_support.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {
namespace {

using testing::Source;

// Selects which public parse function a case runs; parse_error maps each value to its call.
enum class Entry { Item, Mod, File, StringLiteral };

struct ErrorCase {
  const char* name;
  Entry entry;
  const char* source;
  const char* message;
  const char* at;  // line:column of the error's span
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

constexpr const char* kScope = "99:1";
// Messages are compared whole, so this must follow the order in which the item parser peeks its
// alternatives. Adding or reordering an item keyword there means changing this list and the
// end-of-input one below together.
constexpr const char* kExpectedItem =
    "expected one of: `fn`, `impl`, `mod`, `struct`, `enum`, `union`, `trait`, `type`, `const`, "
    "`static`, `use`, `extern`, macro invocation";
constexpr const char* kEndExpectedItem =
    "unexpected end of input, expected one of: `fn`, `impl`, `mod`, `struct`, `enum`, `union`, `trait`, `type`, `const`, "
    "`static`, `use`, `extern`, macro invocation";

// Runs one entry point and keeps just its error, so that a single test body can serve all four. An
// empty optional means that the input parsed.
std::optional<Error> parse_error(Entry entry, const TokenStream& tokens, SpanId scope) {
  // The entry points return results of different types, hence a generic lambda. It binds to the
  // temporary result and moves the error out before that temporary is destroyed.
  auto error_of = [](auto&& result) -> std::optional<Error> {
    if (result.ok()) return std::nullopt;
    return std::move(result).error();
  };
  switch (entry) {
    case Entry::Item: return error_of(parse_item(tokens, scope));
    case Entry::Mod: return error_of(parse_mod_item(tokens, scope));
    case Entry::File: return error_of(parse_file(tokens, scope));
    case Entry::StringLiteral: return error_of(parse_string_literal_only(tokens, scope));
  }
  // Reached only if `entry` holds none of the listed values; without it such a call would run off
  // the end of a function that returns a value.
  return std::nullopt;
}

class ParseError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseError, HasMessageAndPosition) {
  const ErrorCase& c = GetParam();
  Source src;
  // The span has to be added to the same map that the lexer fills, because testing::position looks
  // up both kinds of span through `src`. Its line and column must agree with kScope.
  const SpanId scope = src.map().add({{99, 1}, {99, 1}});
  const auto error = parse_error(c.entry, src.lex(c.source), scope);
  // Must be an ASSERT: the lines below dereference the optional, which is empty when the source
  // unexpectedly parses.
  ASSERT_TRUE(error.has_value()) << "parsed without error";
  EXPECT_EQ(error->message, c.message);
  EXPECT_EQ(testing::position(src, error->first), c.at);
  // Each error in the table covers a single span, so both of its ends are the same id.
  EXPECT_EQ(error->first, error->last);
}

// Columns count from 1: in `fn f(x: u8 y) {}` the stray `y` is at 12. Running out of tokens inside
// a group is reported at its closing delimiter, so `fn f(x) {}` fails at 1:7, on the `)`, although
// input follows. Only running out at the top level gives kScope, as for `fn f()`. An error can
// also come after a valid start: for a module, `pub unsafe fn f() {}` fails at 1:12, because the
// visibility and `unsafe` are accepted before `mod` is demanded.
const ErrorCase kErrors[] = {
    // exactly one string literal
    {"string_empty", Entry::StringLiteral, "", "unexpected end of input, expected string literal", kScope},
    {"string_ident", Entry::StringLiteral, "avx2", "expected string literal", "1:1"},
    {"string_byte_string", Entry::StringLiteral, R"(b"avx2")", "expected string literal", "1:1"},
    {"string_suffixed", Entry::StringLiteral, R"("avx2"x)", "expected string literal", "1:1"},
    {"string_integer", Entry::StringLiteral, "1", "expected string literal", "1:1"},
    {"string_in_group", Entry::StringLiteral, R"(("avx2"))", "expected string literal", "1:1"},
    {"string_then_comma", Entry::StringLiteral, R"("avx2", "fma")", "unexpected token", "1:7"},
    // items
    {"item_empty", Entry::Item, "", kEndExpectedItem, kScope},
    {"item_statement", Entry::Item, "let x = 1;", kExpectedItem, "1:1"},
    {"item_two_items", Entry::Item, "struct S; struct T;", "unexpected token", "1:11"},
    {"param_missing_comma", Entry::Item, "fn f(x: u8 y) {}", "expected `,`", "1:12"},
    {"param_missing_colon", Entry::Item, "fn f(x) {}", "unexpected end of input, expected `:`", "1:7"},
    {"receiver_missing_type", Entry::Item, "fn f(self: ) {}", "unexpected end of input, expected type", "1:12"},
    {"variadic_not_last", Entry::Item, R"(unsafe extern "C" fn f(..., x: u8) {})", "unexpected token", "1:29"},
    {"return_type_missing", Entry::Item, "fn f() -> {}", "expected type", "1:11"},
    {"pointer_without_mutability", Entry::Item, "fn f() -> *u8 {}", "expected one of: `const`, `mut`", "1:12"},
    {"generic_args_unclosed", Entry::Item, "fn f() -> Vec<u8 {}", "expected one of: `,`, `>`", "1:18"},
    {"generic_param_literal", Entry::Item, "fn f<1>() {}", "expected one of: lifetime, identifier, `const`", "1:6"},
    {"generics_unclosed", Entry::Item, "struct S<T", "unexpected end of input, expected one of: `,`, `>`", kScope},
    {"where_missing_colon", Entry::Item, "fn f() where T {}", "expected `:`", "1:16"},
    {"fn_missing_body", Entry::Item, "fn f()", "unexpected end of input, expected one of: curly braces, `;`", kScope},
    {"array_missing_length", Entry::Item, "type A = [u8; ];", "unexpected end of input, expected expression", "1:15"},
    {"const_missing_value", Entry::Item, "const X: u8 = ;", "expected expression", "1:15"},
    {"use_trailing_colons", Entry::Item, "use a::;", "expected identifier", "1:8"},
    {"extern_crate_no_name", Entry::Item, "extern crate;", "expected identifier", "1:13"},
    {"impl_missing_self_type", Entry::Item, "impl X for {}", "expected type", "1:12"},
    {"impl_visibility", Entry::Item, "pub impl S {}", "visibility is not permitted on an `impl`", "1:1"},
    {"impl_bad_member", Entry::Item, "impl<T> Tr for S<T> { pub struct X; }",
     "expected one of: `fn`, `const`, `type`, macro invocation", "1:27"},
    {"enum_without_body", Entry::Item, "enum E;", "expected curly braces", "1:7"},
    {"struct_without_body", Entry::Item, "struct S<T>",
     "unexpected end of input, expected one of: `;`, curly braces, parentheses", kScope},
    {"tuple_struct_after_where", Entry::Item, "struct S<'a, 'b> where 'a: 'b (u8);",
     "expected one of: `;`, curly braces, parentheses", "1:31"},
    {"macro_rules_without_group", Entry::Item, "macro_rules! m;",
     "expected one of: parentheses, square brackets, curly braces", "1:15"},
    {"impl_default_macro", Entry::Item, "impl S { default unsafe!(); }",
     "expected one of: `fn`, `const`, `type`, macro invocation", "1:18"},
    {"mod_without_body", Entry::Item, "mod m", "unexpected end of input, expected one of: `;`, curly braces", kScope},
    {"nested_item_error", Entry::Item, "mod m { fn }", "unexpected end of input, expected identifier", "1:12"},
    {"macro_missing_semi", Entry::Item, "m!(x)", "unexpected end of input, expected `;`", kScope},
    {"vis_in_without_path", Entry::Item, "pub(in) fn f() {}", "unexpected end of input, expected identifier", "1:7"},
    // attributes
    {"attr_extra_tokens", Entry::Item, "#[a b] fn f() {}", "expected one of: `=`, parentheses, `]`", "1:5"},
    {"attr_empty", Entry::Item, "#[] fn f() {}", "unexpected end of input, expected identifier", "1:3"},
    {"attr_missing_value", Entry::Item, "#[doc =] fn f() {}", "unexpected end of input, expected expression", "1:8"},
    {"attr_not_bracketed", Entry::Item, "# fn f() {}", "expected square brackets", "1:3"},
    {"attr_inner_on_item", Entry::Item, "#![a] fn f() {}", "an inner attribute is not permitted in this context", "1:1"},
    // modules
    {"mod_empty", Entry::Mod, "", "unexpected end of input, expected `mod`", kScope},
    {"mod_got_fn", Entry::Mod, "fn f() {}", "expected `mod`", "1:1"},
    {"mod_after_unsafe", Entry::Mod, "pub unsafe fn f() {}", "expected `mod`", "1:12"},
    {"mod_after_attrs", Entry::Mod, "#[a] struct S;", "expected `mod`", "1:6"},
    {"mod_extra_tokens", Entry::Mod, "mod m {} x", "unexpected token", "1:10"},
    // files
    {"file_stray_semicolon", Entry::File, "fn f() {} ;", kExpectedItem, "1:11"},
    {"file_late_inner_attr", Entry::File, "#![a] #![b] fn f() {} #![c]",
     "an inner attribute is not permitted in this context", "1:23"},
};

// The last argument turns the case name into the suffix of the test name. GoogleTest needs these
// to be unique within the suite and made of letters, digits and underscores, so a new row must
// keep to that.
INSTANTIATE_TEST_SUITE_P(Entries, ParseError, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// "unexpected token" at a group covers the whole group, not just its opening.
TEST(ParseErrorSpan, ExtraGroupIsReportedAtItsWholeSpan) {
  Source src;
  const TokenStream tokens = src.lex(R"("avx2" (x))");
  auto result = parse_string_literal_only(tokens, src.call_site());
  ASSERT_FALSE(result.ok());
  // The literal is entry 0 of the flat list and the group is entry 1; the group's own content
  // comes after it. The reference points into `tokens`, which therefore has to outlive it.
  const Token& group = tokens.flat()[1];
  ASSERT_TRUE(group.is_group());
  EXPECT_EQ(result.error().message, "unexpected token");
  // `entire_span` reaches from the opening to the closing delimiter, whereas `span` is the opening
  // alone.
  EXPECT_EQ(result.error().first, group.entire_span);
}

// A rejected group is reported at its opening delimiter.
TEST(ParseErrorSpan, RejectedGroupIsReportedAtItsOpening) {
  Source src;
  const TokenStream tokens = src.lex("(x)");
  auto result = parse_string_literal_only(tokens, src.call_site());
  ASSERT_FALSE(result.ok());
  // Here the group stands where the literal was wanted, unlike the leftover group in the test
  // above, and the narrower span is expected.
  EXPECT_EQ(result.error().first, tokens.flat()[0].span);
  // Guards the check before it: if both spans were the same id, that check would pass whichever of
  // them the parser had used.
  EXPECT_NE(tokens.flat()[0].span, tokens.flat()[0].entire_span);
}

// The accepted token keeps its source spelling, with quotes, `r` prefix and hashes, so
// `r#"avx2,fma"#` comes back as written and not as the bare value. Its span is that of the literal
// token itself.
TEST(StringLiteralOnly, AcceptsPlainAndRawStrings) {
  for (const char* text : {R"("avx2")", R"(r#"avx2,fma"#)", R"("")", R"(r"x")"}) {
    // A fresh source for each spelling keeps spans and tokens of one round out of the next.
    Source src;
    const TokenStream tokens = src.lex(text);
    auto result = parse_string_literal_only(tokens, src.call_site());
    // Stops the test at the first spelling that fails, since the result is dereferenced just
    // below; the text is in the message to tell which one it was.
    ASSERT_TRUE(result.ok()) << text << ": " << result.error().message;
    EXPECT_EQ(result->text, text);
    EXPECT_EQ(result->span, tokens.flat()[0].span);
  }
}

}  // namespace
}  // namespace tfwrap
