// The feature string decoded once: its value, the pieces rustc is given and
// the features of a specialised copy.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rewrite/feature.hpp"
#include "support.hpp"

namespace tfwrap {
namespace {

struct FeatureCase {
  const char* literal;
  std::optional<std::string_view> value;
  std::vector<std::string_view> pieces;
  std::string enabled_value;
  CopyFeatures copy_features;
};

TEST(Feature, DecodesTheLiteralOnce) {
  const FeatureCase cases[] = {
      {R"("avx2")", "avx2", {"avx2"}, "avx2", {"avx2"}},
      {R"("avx2, fma")", "avx2, fma", {"avx2", "fma"}, "avx2,fma", {"avx2", "fma"}},
      {R"(" avx2 ,  fma ")", " avx2 ,  fma ", {"avx2", "fma"}, "avx2,fma", {"avx2", "fma"}},
      // A space inside a piece stays for rustc; a copy's name has none.
      {R"("avx2 fma")", "avx2 fma", {"avx2 fma"}, "avx2 fma", {"avx2fma"}},
      {R"("avx2,")", "avx2,", {"avx2", ""}, "avx2,", {"avx2", ""}},
      {R"("")", "", {""}, "", {""}},
      {"\"a\tb\"", "a\tb", {"a\tb"}, "a\tb", {"a\tb"}},  // only spaces count
      // The value, not the source text: escapes and raw strings decode first.
      {R"("sse2\x2c avx2")", "sse2, avx2", {"sse2", "avx2"}, "sse2,avx2", {"sse2", "avx2"}},
      {R"(r#"sse4.1 ,avx2"#)", "sse4.1 ,avx2", {"sse4.1", "avx2"}, "sse4.1,avx2",
       {"sse4.1", "avx2"}},
      // No string value: one empty piece, as for an empty string.
      {R"(b"avx2")", std::nullopt, {""}, "", {""}},
  };
  testing::Source src;
  for (const FeatureCase& c : cases) {
    const TokenStream tokens = src.lex(c.literal);
    ASSERT_EQ(tokens.flat_size(), 1u) << c.literal;
    const Feature feature = Feature::of(src.arena(), tokens.flat()[0]);
    EXPECT_EQ(feature.literal().span, tokens.flat()[0].span) << c.literal;
    EXPECT_EQ(feature.value(), c.value) << c.literal;
    EXPECT_EQ(feature.pieces(), c.pieces) << c.literal;
    EXPECT_EQ(feature.has_several(), c.pieces.size() > 1) << c.literal;
    EXPECT_EQ(feature.enabled_value(), c.enabled_value) << c.literal;
    EXPECT_EQ(feature.copy_features(), c.copy_features) << c.literal;
  }
}

TEST(Feature, HasFeatureComparesExactly) {
  const CopyFeatures features{"sse4.1", "avx2"};
  EXPECT_TRUE(has_feature(features, "avx2"));
  EXPECT_TRUE(has_feature(features, "sse4.1"));
  EXPECT_FALSE(has_feature(features, " avx2"));
  EXPECT_FALSE(has_feature(features, "sse4_1"));
  EXPECT_FALSE(has_feature({}, ""));
}

}  // namespace
}  // namespace tfwrap
