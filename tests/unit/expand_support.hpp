// Running a macro body on lexed source in tests, and checking its output.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "expand.hpp"
#include "support.hpp"

namespace tfwrap::testing {

inline constexpr const char* kUnsupportedMsg = "unsupported by #[unsafe_target_feature(...)]";
inline constexpr const char* kReceiverMsg =
    "unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`";

/// One expansion with the source that keeps its spans alive.
struct Expansion {
  Source src;
  SpanId call_site;
  TokenStream output;
};

using MacroBody = TokenStream (*)(ExpandContext&, const TokenStream&, const TokenStream&);

/// Lexes `args` and `item` and runs `body` on them, for `rustc`.
inline std::unique_ptr<Expansion> run_macro(MacroBody body, std::string_view args,
                                            std::string_view item, RustcVersion rustc = {}) {
  auto e = std::make_unique<Expansion>();
  e->call_site = e->src.call_site();
  const TokenStream a = e->src.lex(args);
  const TokenStream i = e->src.lex(item);
  ExpandContext cx{e->src.arena(), e->call_site, nullptr, rustc};
  e->output = body(cx, a, i);
  return e;
}

/// The output equals `expected` token for token (spacing included) and
/// holds no compile error.
inline void expect_expansion(const Expansion& e, std::string_view expected) {
  Source want;
  EXPECT_EQ(render(e.output), render(want.lex(expected)));
  EXPECT_TRUE(find_compile_errors(e.output).empty()) << render(e.output);
}

/// A macro call whose whole output is one compile error: `message` at
/// line:col of the offending token in `args` or `item`, or 0:0 for the call
/// site.
struct ErrorCase {
  const char* name;
  const char* args;
  const char* item;
  const char* message;
  std::uint32_t line;
  std::uint32_t column;
};

/// The whole output is one compile error with `message` at line:col
/// (line 0: at the call site).
inline void expect_only_error(const Expansion& e, std::string_view message, std::uint32_t line,
                              std::uint32_t column) {
  const auto errors = find_compile_errors(e.output);
  ASSERT_EQ(errors.size(), 1u) << render(e.output);
  EXPECT_EQ(errors[0].message, message);
  EXPECT_EQ(errors[0].first, errors[0].last);
  EXPECT_EQ(e.output.tree_count(), 8u) << "more than the error: " << render(e.output);
  if (line == 0) {
    EXPECT_EQ(errors[0].first, e.call_site);
  } else {
    const SourcePos pos = e.src.begin(errors[0].first);
    EXPECT_EQ(pos.line, line);
    EXPECT_EQ(pos.column, column);
  }
}

}  // namespace tfwrap::testing
