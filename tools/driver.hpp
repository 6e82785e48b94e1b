// Expanding the macro attributes of a parsed file, as the compiler would.
#pragma once

#include <optional>
#include <vector>

#include "invocation.hpp"
#include "syntax/arena.hpp"
#include "lexer/lexer.hpp"
#include "syntax/stream.hpp"
#include "syntax/tree.hpp"

namespace tfwrap::cli {

/// Rounds of expansion (attributes left in an output, expanded in turn)
/// beyond this become a compile error instead of going on forever.
inline constexpr int kMaxExpansionDepth = 128;

/// `file` as the lines the tool prints: each inner attribute, then each item.
[[nodiscard]] std::vector<TokenStream> file_lines(Arena& arena, const File& file);

class Expander {
 public:
  /// New texts go to `arena`; each invocation's call site is added to `map`.
  Expander(Arena& arena, SourceMap& map) : arena_(arena), map_(map) {}

  /// The expanded file as lines (see `file_lines`).
  [[nodiscard]] std::vector<TokenStream> expand_file(File file);

 private:
  TokenStream call_macro(const MacroCall& call, const TokenStream& item, int depth);
  std::vector<Item> expand_items(std::vector<Item> items, int depth);
  void expand_item(Item item, int depth, std::vector<Item>& out);
  std::vector<ImplMember> expand_members(std::vector<ImplMember> members, int depth);
  void expand_member(ImplMember member, int depth, std::vector<ImplMember>& out);

  Arena& arena_;
  SourceMap& map_;
};

}  // namespace tfwrap::cli
