// Fragments (undelimited groups from `macro_rules!`) that the compiler would
// flatten inside rebuilt groups are parenthesised where an operator could
// regroup their tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewrite/fragments.hpp"
#include "support.hpp"
#include "syntax/builder.hpp"

namespace tfwrap {
namespace {

using testing::render;
using testing::Source;

// `source` lexed, `$N` replaced by an undelimited group holding
// `fragments[N]` that came from the input (it has an origin). Bracket groups
// also get an origin, as copies of input groups; every other group is one the
// macro built.
TokenStream output_with_fragments(Source& src, std::string_view source,
                                  const std::vector<std::string>& fragments) {
  // The stream is const, so its flat tokens are copied, given origins and wrapped in a new stream.
  // No token is added or removed, so the group sizes already stored in the tokens still hold.
  const TokenStream built = testing::with_fragments(src, source, fragments);
  std::vector<Token> tokens(built.flat().begin(), built.flat().end());
  std::uint32_t next = 0;
  for (Token& t : tokens) {
    // Numbers run in flat order, so an enclosing group gets a lower origin than a group nested in
    // it. Parentheses and braces are skipped on purpose: without an origin they count as rebuilt,
    // and only fragments directly inside rebuilt code are candidates for parentheses.
    if (t.is_group(Delimiter::None) || t.is_group(Delimiter::Bracket)) t.origin = next++;
  }
  return TokenStream(std::move(tokens));
}

struct FragmentCase {
  const char* name;
  const char* source;
  // Indexed by the number in `$N`. A fragment may itself contain a placeholder, as `2 * $1` does.
  std::vector<std::string> fragments;
  // Compared as exact text, with a space between tokens, so `Vec<u8>` must be written `Vec < u8
  // >`.
  const char* expected;  // `«...»` for an undelimited group that stays
};

class FragmentParentheses : public ::testing::TestWithParam<FragmentCase> {};

TEST_P(FragmentParentheses, ParenthesisedOnlyWhereOperatorsCouldRegroup) {
  const FragmentCase& c = GetParam();
  Source src;
  const TokenStream out = parenthesize_fragments(output_with_fragments(src, c.source, c.fragments));
  EXPECT_EQ(render(out), c.expected);
}

// Flattening `10 * «2 + 3»` would give 10 * 2 + 3 = 23 instead of 50, hence the parentheses. A
// fragment stays when its neighbours, such as `=`, `;`, `:` or `->`, cannot take its tokens apart,
// or when it is a single token. The bracket case stays despite its `*`, because that group has an
// origin. In the last case the outer fragment becomes parentheses and its contents are still
// checked, giving 10 * (2 * (1 + 1)) = 40.
const FragmentCase kFragments[] = {
    {"after_an_operator", "const X: i32 = 10 * $0;", {"2 + 3"}, "const X : i32 = 10 * ( 2 + 3 ) ;"},
    {"before_an_operator", "const X: i32 = $0 * 10;", {"2 + 3"}, "const X : i32 = ( 2 + 3 ) * 10 ;"},
    {"before_a_cast", "const X: u8 = $0 as u8;", {"2 + 3"}, "const X : u8 = ( 2 + 3 ) as u8 ;"},
    {"before_a_method_call", "fn f() { $0.pow(2) }", {"a + b"}, "fn f ( ) { ( a + b ) . pow ( 2 ) }"},
    {"comparison", "const B: bool = $0 == 5;", {"2 + 3"}, "const B : bool = ( 2 + 3 ) == 5 ;"},
    {"behind_a_reference", "fn f(x: & $0) {}", {"dyn A + B"}, "fn f ( x : & ( dyn A + B ) ) { }"},
    {"whole_initialiser_stays", "const X: i32 = $0;", {"2 + 3"}, "const X : i32 = « 2 + 3 » ;"},
    {"type_after_colon_stays", "fn f(x: $0) -> $1 {}", {"Vec<u8>", "Option<u8>"},
     "fn f ( x : « Vec < u8 > » ) -> « Option < u8 > » { }"},
    {"generic_argument_stays", "type A = Vec< $0 > ;", {"dyn A + B"}, "type A = Vec < « dyn A + B » > ;"},
    {"lifetime_stays", "fn f<'a>(x: & $0 str) {}", {"'a"}, "fn f < 'a > ( x : & « 'a » str ) { }"},
    {"single_tree_stays", "const X: i32 = 10 * $0;", {"5"}, "const X : i32 = 10 * « 5 » ;"},
    {"item_before_an_attribute_stays", "mod m { $0 #[a] fn g() {} }", {"fn f() {}"},
     "mod m { « fn f ( ) { } » # [ a ] fn g ( ) { } }"},
    {"visibility_stays", "$0 fn f() {}", {"pub(crate)"}, "« pub ( crate ) » fn f ( ) { }"},
    {"inside_a_copied_group_stays", "const X: [i32; 1] = [10 * $0];", {"2 + 3"},
     "const X : [ i32 ; 1 ] = [ 10 * « 2 + 3 » ] ;"},
    {"nested_rebuilt_groups", "mod m { impl S { const C: i32 = - $0; } }", {"2 + 3"},
     "mod m { impl S { const C : i32 = - ( 2 + 3 ) ; } }"},
    {"assignment_and_arrow_stay", "fn f() -> $0 { x = $1; }", {"impl A + B", "a + b"},
     "fn f ( ) -> « impl A + B » { x = « a + b » ; }"},
    {"fragment_inside_a_parenthesised_fragment", "const X: i32 = 10 * $0;", {"2 * $1", "1 + 1"},
     "const X : i32 = 10 * ( 2 * ( 1 + 1 ) ) ;"},
};

// GoogleTest accepts only unique names made of letters, digits and underscores here, so each
// `name` in the table must keep to that.
INSTANTIATE_TEST_SUITE_P(Output, FragmentParentheses, ::testing::ValuesIn(kFragments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FragmentParentheses, ParenthesesKeepTheFragmentsSpansAndDropItsOrigin) {
  Source src;
  const TokenStream in = output_with_fragments(src, "const X: i32 = 10 * $0;", {"2 + 3"});
  const TokenStream out = parenthesize_fragments(in);
  const Token* before = nullptr;
  const Token* after = nullptr;
  // The input has exactly one undelimited group and no parentheses, so the parentheses found in
  // the output can only be the converted fragment. Both pointers refer into streams that outlive
  // the checks.
  for (const Token& t : in.flat())
    if (t.is_group(Delimiter::None)) before = &t;
  for (const Token& t : out.flat())
    if (t.is_group(Delimiter::Parenthesis)) after = &t;
  // Must be an ASSERT: it leaves the test before a null pointer is dereferenced below.
  ASSERT_TRUE(before && after);
  EXPECT_EQ(after->span, before->span);
  EXPECT_EQ(after->entire_span, before->entire_span);
  // A kept origin would mark the new parentheses as a copy of an input group, although the input
  // had none there.
  EXPECT_EQ(after->origin, kNoOrigin);
}

TEST(FragmentParentheses, DeepRebuiltNestingIsWalkedWithoutRecursion) {
  // 100000 rebuilt parentheses around `1 * «2 + 3»`, laid out flat by hand.
  Source src;
  const TokenStream inner = output_with_fragments(src, "1 * $0", {"2 + 3"});
  constexpr std::uint32_t kDepth = 100000;
  std::vector<Token> tokens;
  for (std::uint32_t d = 0; d < kDepth; ++d) {
    // The origin keeps its default, so every level counts as rebuilt and the walk has to go
    // through all of them to reach the fragment.
    Token head;
    head.kind = TokenKind::Group;
    head.delimiter = Delimiter::Parenthesis;
    // Size counts all flat tokens nested below this head, at any depth; there is no closing token.
    // The inner stream has 6 tokens (`1`, `*`, the group head, `2`, `+`, `3`), so the outermost
    // head holds 99999 + 6 = 100005 and the innermost 6.
    head.size = kDepth - d - 1 + inner.flat_size();
    tokens.push_back(head);
  }
  tokens.insert(tokens.end(), inner.flat().begin(), inner.flat().end());
  const TokenStream out = parenthesize_fragments(TokenStream(std::move(tokens)));
  std::size_t parens = 0;
  for (const Token& t : out.flat()) parens += t.is_group(Delimiter::Parenthesis) ? 1 : 0;
  // 100001 shows that the innermost fragment was reached and converted, and that no level was lost
  // or doubled.
  EXPECT_EQ(parens, kDepth + 1);  // the fragment's own parentheses too
}

}  // namespace
}  // namespace tfwrap
