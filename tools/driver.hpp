// Expanding the macro attributes of a parsed file, as the compiler would.
#pragma once

#include <optional>
#include <vector>

#include "invocation.hpp"
#include "syntax/arena.hpp"
#include "lexer/source_map.hpp"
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
  Expander(Arena& arena, SourceMap& map, RustcVersion rustc)
      : arena_(arena), map_(map), rustc_(rustc) {}

  /// The expanded file as lines (see `file_lines`).
  [[nodiscard]] std::vector<TokenStream> expand_file(File file);

 private:
  TokenStream call_macro(const MacroCall& call, const TokenStream& item, int depth);
  // Items and associated items alike (Node is Item or ImplMember).
  template <class Node>
  std::vector<Node> expand_all(std::vector<Node> nodes, int depth);
  /// The node's invocation expanded, the output in `out`; or without one,
  /// what is inside it expanded and the node in `out`.
  template <class Node>
  void expand_one(Node node, int depth, std::vector<Node>& out);
  /// The items of a module and the members of an `impl` block.
  void expand_inside(Item& item, int depth);
  void expand_inside(ImplMember& member, int depth);

  Arena& arena_;
  SourceMap& map_;
  RustcVersion rustc_;
};

}  // namespace tfwrap::cli
