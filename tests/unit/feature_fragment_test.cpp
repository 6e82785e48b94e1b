// A feature string forwarded by `macro_rules!` (`$f:literal`, `$f:expr`)
// reaches both macros inside an invisible group. The group counts as the
// string only when it holds one string literal and nothing else: an
// expression that starts with one (`"avx2".trim()`) is no feature string.
// `$0` in the arguments is the invisible group holding the case's fragment
// (testing::with_fragments).
#include <gtest/gtest.h>

#include <string>

#include "expand.hpp"
#include "support.hpp"

namespace tfwrap {
namespace {

using testing::find_compile_errors;
using testing::render;
using testing::Source;
using testing::with_fragments;

struct FragmentCase {
  const char* name;
  const char* fragment;
  /// The literal expected as the `enable = ...` value in the output (kept as
  /// written), or null when the arguments must be rejected with "expected
  /// string literal".
  const char* enabled;
};

const FragmentCase kFragments[] = {
    {"string", R"("avx2")", R"("avx2")"},
    {"raw_string", R"(r"avx2")", R"(r"avx2")"},
    {"string_with_method_call", R"("avx2".trim())", nullptr},
    {"string_then_string", R"("avx2" "fma")", nullptr},
    {"string_then_comma", R"("avx2",)", nullptr},
    {"string_plus_string", R"("avx2" + "fma")", nullptr},
    {"identifier", "avx2", nullptr},
    {"empty", "", nullptr},
    {"byte_string", R"(b"avx2")", nullptr},
};

using MacroBody = TokenStream (*)(ExpandContext&, const TokenStream&, const TokenStream&);

struct Macro {
  const char* name;
  MacroBody body;
  const char* args;  // `$0` is the fragment's group
  const char* item;
};

const Macro kMacros[] = {
    {"unsafe_target_feature", unsafe_target_feature, "$0", "fn f() {}"},
    {"specialize_argument", unsafe_target_feature_specialize, "$0", "mod m { fn f() {} }"},
    {"specialize_later_argument", unsafe_target_feature_specialize, R"("sse2", $0)",
     "mod m { fn f() {} }"},
    {"specialize_conditional", unsafe_target_feature_specialize, "conditional($0, x)",
     "mod m { fn f() {} }"},
};

TEST(FeatureStringFragment, OnlyAGroupOfOneStringLiteralCounts) {
  for (const Macro& m : kMacros) {
    for (const FragmentCase& c : kFragments) {
      SCOPED_TRACE(std::string(m.name) + " / " + c.name);
      Source src;
      ExpandContext cx{src.arena(), src.call_site()};
      const TokenStream args = with_fragments(src, m.args, {c.fragment});
      const TokenStream out = m.body(cx, args, src.lex(m.item));
      const std::string text = render(out);
      const auto errors = find_compile_errors(out);
      if (c.enabled != nullptr) {
        EXPECT_TRUE(errors.empty()) << text;
        EXPECT_NE(text.find(std::string("enable = ") + c.enabled), std::string::npos)
            << text;
      } else {
        EXPECT_EQ(errors.size(), 1u) << text;
        if (!errors.empty()) {
          EXPECT_EQ(errors[0].message, "expected string literal") << text;
        }
        EXPECT_EQ(text.find("enable"), std::string::npos) << text;
      }
    }
  }
}

}  // namespace
}  // namespace tfwrap
