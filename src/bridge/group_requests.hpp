// Group contents fetched from the shim as the core asks for them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/ffi.hpp"
#include "bridge/flat.hpp"
#include "syntax/group_source.hpp"

namespace tfwrap {

/// Asks the shim, through its content callback, for the content of a group
/// it sent unexpanded, once per group: the answer is decoded, checked like
/// any input buffer and kept for the rest of the expansion (its texts are
/// views into it). The tables' sizes grow with every answer.
///
/// A request that fails (the callback refuses, or its answer does not
/// decode) gives an empty stream, and no request is made after it; the
/// expansion then reports `failure()` instead of its output.
class GroupRequests final : public GroupSource {
 public:
  GroupRequests(tfwrap_content request, void* ctx) : request_(request), ctx_(ctx) {
    // A function's item asks for a handful of groups (its attributes, its
    // parameters, the start of its body): room for them at once.
    answers_.reserve(8);
  }

  /// One of the expansion's input buffers (the arguments, then the item,
  /// then each answer to a content request), decoded with the tables grown
  /// to its sizes; its lazy groups come from here. The buffer must outlive
  /// the stream.
  [[nodiscard]] Result<TokenStream> input(std::span<const std::uint8_t> bytes);

  [[nodiscard]] TokenStream content(const Token& head) override;
  /// From the content when it was fetched, else asked for on its own (once
  /// per group and length).
  [[nodiscard]] TokenStream prefix(const Token& head, std::uint32_t trees) override;
  /// Asked for once, and kept.
  [[nodiscard]] std::optional<std::string_view> item_text() override;

  /// The tables' sizes after the last answer.
  [[nodiscard]] flat::TableSizes sizes() const { return sizes_; }
  [[nodiscard]] const std::optional<Error>& failure() const { return failure_; }

 private:
  TokenStream fail(std::initializer_list<std::string_view> pieces);
  /// `fail` with "`what` `origin``detail`" (cold: the shim answers).
  void fail_group(std::string_view what, std::uint32_t origin, std::string_view detail = {});
  /// Checks that `head` is a group the shim sent lazily and sizes the tables
  /// by origin; false (after recording the failure) when it is not.
  bool known(const Token& head);
  /// Asks for `max_trees` trees of the content of `head`.
  std::optional<TokenStream> request(const Token& head, std::uint32_t max_trees);

  tfwrap_content request_;
  void* ctx_;
  flat::TableSizes sizes_;
  std::vector<std::vector<std::uint8_t>> answers_;
  /// By origin: the content, once fetched.
  std::vector<std::optional<TokenStream>> contents_;
  /// A prefix asked for on its own, by origin and number of trees.
  struct Prefix {
    std::uint32_t origin;
    std::uint32_t trees;
    TokenStream stream;
  };
  /// Sorted by origin and length; groups are numbered as the shim sends
  /// them, so a new prefix nearly always goes at the end.
  std::vector<Prefix> prefixes_;
  std::optional<std::string_view> item_text_;
  std::optional<Error> failure_;
};

}  // namespace tfwrap
