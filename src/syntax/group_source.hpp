// Where the content of a lazy group comes from.
//
// The compiler bridge sends a stream one level deep: each group arrives as
// its head, and its content is fetched only when the core looks inside
// (`TokenStream::group_content`). Function bodies the rewrite only copies
// therefore never cross the bridge.
#pragma once

#include <optional>
#include <string_view>

#include "syntax/stream.hpp"

namespace tfwrap {

class GroupSource {
 public:
  GroupSource() = default;
  GroupSource(const GroupSource&) = delete;
  GroupSource& operator=(const GroupSource&) = delete;
  virtual ~GroupSource() = default;

  /// The content of the lazy group `head`, whose own groups may be lazy
  /// again. Asking twice gives the same stream. When the content cannot be
  /// had, the answer is an empty stream and the source keeps the failure,
  /// which fails the whole expansion.
  [[nodiscard]] virtual TokenStream content(const Token& head) = 0;

  /// At most the first `trees` top-level trees of the content of the lazy
  /// group `head`, for a look at how it starts; the stream is no group's
  /// whole content. Fails as `content` does.
  [[nodiscard]] virtual TokenStream prefix(const Token& head, std::uint32_t trees) {
    return content(head).first_trees(trees);
  }

  /// The whole input item as the compiler prints it, for a look at the
  /// names it spells without fetching every group; none when this source
  /// cannot print it (then the item's groups are fetched instead). Fails as
  /// `content` does, with an empty text.
  [[nodiscard]] virtual std::optional<std::string_view> item_text() { return std::nullopt; }
};

}  // namespace tfwrap
