// The Rust shim's side of the bridge, played by C++ for tests and the
// fuzzer: it sends lexed streams one level deep, numbering groups as it
// meets them, and answers the core's content requests from the lexed trees.
// An identifier that comes with an origin stands for one only the compiler
// can make (`$crate`, see `with_compiler_idents`): it is sent with an origin
// of the shim's own numbering, as the Rust shim sends it.
// It can also misbehave in chosen ways, to check that the core turns every
// bad answer into an error.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "bridge/ffi.hpp"
#include "bridge/flat.hpp"
#include "bridge/group_requests.hpp"
#include "syntax/stream.hpp"

namespace tfwrap::fuzz {

/// How one content answer goes wrong.
enum class Fault : std::uint8_t {
  None,
  Refuse,        // the callback returns non-zero
  Truncate,      // the answer loses its last byte
  BadTag,        // the first record's tag is no tag
  BadOrigin,     // a lazy group in the answer names a group that does not exist
  ShrinkTables,  // the answer claims smaller tables than before
  Trailing,      // a stray byte after the answer
  FullGroup,     // a group in the answer comes with its content (`(`), which no input has
  StaleOrigin,   // a lazy group in the answer names the group asked for
};
inline constexpr int kFaultCount = 9;

class FakeShim {
 public:
  /// `span_count` covers every span id of the streams it will send, and
  /// `literal_count` every literal origin (both are sent as they are).
  /// `fault` spoils answer number `fault_at` (counting from 0).
  explicit FakeShim(std::uint32_t span_count, Fault fault = Fault::None,
                    std::uint32_t fault_at = 0, std::uint32_t literal_count = 0)
      : span_count_(span_count), literal_count_(literal_count), fault_(fault),
        fault_at_(fault_at) {}

  /// The input buffer of `stream`, whose groups become lazy. The stream's
  /// tokens must outlive the shim.
  [[nodiscard]] std::vector<std::uint8_t> input(const TokenStream& stream,
                                                std::uint32_t max_trees = TFWRAP_ALL_TREES);

  /// The group the shim numbered `origin`: a head in a stream it sent.
  [[nodiscard]] const Token* group(std::uint32_t origin) const {
    return origin < groups_.size() ? groups_[origin].head : nullptr;
  }
  [[nodiscard]] std::uint32_t group_count() const {
    return static_cast<std::uint32_t>(groups_.size());
  }
  /// Content requests answered so far, and whether one asked again for what
  /// was answered before (the core promises to ask once per group, and once
  /// more at most for the whole of a group it first looked at the start of).
  [[nodiscard]] std::uint32_t requests() const { return requests_; }
  [[nodiscard]] bool asked_twice() const { return asked_twice_; }
  /// Whether the whole content of group `origin` was asked for.
  [[nodiscard]] bool asked(std::uint32_t origin) const {
    return answered_.contains({origin, TFWRAP_ALL_TREES});
  }
  /// Whether only the first trees of group `origin` were asked for.
  [[nodiscard]] bool peeked(std::uint32_t origin) const {
    const auto it = answered_.lower_bound({origin, 0});
    return !asked(origin) && it != answered_.end() && it->first.first == origin;
  }
  /// True once the fault was injected.
  [[nodiscard]] bool faulted() const { return faulted_; }

  /// The identifier the shim numbered `origin`: a token in a stream it sent.
  [[nodiscard]] const Token* ident(std::uint32_t origin) const {
    return origin < idents_.size() ? idents_[origin] : nullptr;
  }
  [[nodiscard]] std::uint32_t ident_count() const {
    return static_cast<std::uint32_t>(idents_.size());
  }

  /// `tfwrap_expand` through this shim: the return code and what the sink got.
  struct Call {
    int code = 0;
    std::vector<std::uint8_t> output;
  };
  [[nodiscard]] Call expand(std::uint32_t which, const TokenStream& args, const TokenStream& item);

  /// A stream as the core receives it from this shim: sent one level deep,
  /// decoded by the bridge's `GroupRequests`, and loaded, every group
  /// fetched. The texts point into `sent` (the top level) and the answers
  /// `requests` keeps, so both live as long as the stream.
  struct Received {
    std::vector<std::uint8_t> sent;
    std::unique_ptr<GroupRequests> requests;
    Result<TokenStream> stream;
  };
  [[nodiscard]] Received receive(const TokenStream& stream);

  /// The content callback of `tfwrap_expand`, with the shim as `ctx`.
  static int content(void* ctx, std::uint32_t origin, std::uint32_t max_trees, tfwrap_sink sink,
                     void* sink_ctx);

 private:
  int answer(std::uint32_t origin, std::uint32_t max_trees, tfwrap_sink sink, void* sink_ctx);
  /// The item `expand` sends, printed (`TFWRAP_ITEM_TEXT`).
  int answer_item_text(tfwrap_sink sink, void* sink_ctx);

  struct Sent {
    const Token* head;
    TokenStream content;
  };
  std::uint32_t span_count_;
  std::uint32_t literal_count_;
  Fault fault_;
  std::uint32_t fault_at_;
  std::optional<TokenStream> item_;
  std::vector<Sent> groups_;
  std::vector<const Token*> idents_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, bool> answered_;  // origin, trees
  std::uint32_t requests_ = 0;
  bool asked_twice_ = false;
  bool faulted_ = false;
};

/// `output` with every group that has an origin replaced by the input group
/// it names, whole (`heads[origin]`, a head in `all`, the lexed stream every
/// input is a slice of), and every origin replaced by the input group's index
/// in `all`; inside the copied trees each group gets its own index. An
/// identifier's origin becomes the index in `all` of `idents[origin]` (an
/// origin `idents` lacks is kept as the size of `all`); identifiers copied
/// inside a group keep theirs, which must be that index already (as
/// `with_compiler_idents` numbers them). Two outputs that agree after this
/// carry the same tokens and re-emit the same input groups and identifiers,
/// however each side numbered them and whether their content was sent.
[[nodiscard]] std::vector<Token> with_origins_resolved(std::span<const Token> output,
                                                       const TokenStream& all,
                                                       std::span<const Token* const> heads,
                                                       std::span<const Token* const> idents);

/// `stream` with each `$` followed by the identifier `crate` (at the same
/// level) made into one identifier `$crate` at the `$`'s span, as the
/// compiler hands `$crate` to a proc macro, with `origin_base` plus its flat
/// index in the result as origin. The lexer cannot make such a token.
[[nodiscard]] TokenStream with_compiler_idents(const TokenStream& stream,
                                               std::uint32_t origin_base = 0);

}  // namespace tfwrap::fuzz
