// Token streams: shared, immutable runs of flat tokens. Copying a stream or
// slicing it copies a pointer and two indexes, never the tokens.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "syntax/token.hpp"

namespace tfwrap {

class GroupSource;

class TokenStream {
 public:
  TokenStream() = default;
  explicit TokenStream(std::vector<Token> tokens);
  /// Tokens whose lazy groups `source` supplies (it must outlive the
  /// stream).
  TokenStream(std::vector<Token> tokens, GroupSource* source);

  // The tokens are shared by reference count. The count is a plain integer,
  // not an atomic one: the streams of an expansion (and their copies) are
  // made, used and dropped on the one thread that runs it, and nothing keeps
  // a stream between expansions. Counting here rather than with a
  // `std::shared_ptr` keeps `<memory>` out of every unit. A copy, a copy's
  // assignment and a destruction are out of line (stream.cpp): the tree's
  // nodes hold streams by the dozen, and inline each of their moves and
  // destructions carried the count's test and decrement (build time).
  TokenStream(const TokenStream& other) noexcept;
  TokenStream(TokenStream&& other) noexcept;
  TokenStream& operator=(const TokenStream& other) noexcept;
  TokenStream& operator=(TokenStream&& other) noexcept;
  ~TokenStream();

  /// The flat entries of this stream, groups followed by their content.
  [[nodiscard]] std::span<const Token> flat() const {
    if (!storage_) return {};
    return std::span<const Token>(storage_->tokens.data() + begin_, end_ - begin_);
  }
  [[nodiscard]] bool empty() const { return begin_ == end_; }
  [[nodiscard]] std::uint32_t flat_size() const { return end_ - begin_; }

  /// The sub-stream of flat entries [first, last) of this stream. Both ends
  /// must lie on tree boundaries.
  [[nodiscard]] TokenStream slice(std::uint32_t first, std::uint32_t last) const;
  /// The first `trees` top-level trees (all of them when there are fewer).
  [[nodiscard]] TokenStream first_trees(std::uint32_t trees) const;
  /// The content of the group whose head is flat entry `index`; for a lazy
  /// group, what the stream's source supplies.
  ///
  /// A lazy group in a stream without a source is a fault of the core, not
  /// of its input: it throws `std::logic_error`, which the entry reports as
  /// an internal error, rather than read as an empty group.
  [[nodiscard]] TokenStream group_content(std::uint32_t index) const;
  /// At most the first `trees` top-level trees of that content, for a look
  /// at how a group starts: a lazy group is asked for only those.
  [[nodiscard]] TokenStream group_start(std::uint32_t index, std::uint32_t trees) const;
  /// Where this stream's lazy groups get their content, or null.
  [[nodiscard]] GroupSource* source() const { return storage_ ? storage_->source : nullptr; }
  /// This stream with the content of every lazy group present, at any depth
  /// (the groups keep their origins). Itself when it holds no lazy group.
  [[nodiscard]] TokenStream loaded() const;
  /// This stream with the content of the lazy groups that `want` picks
  /// present, at any depth.
  [[nodiscard]] TokenStream loaded(bool (*want)(const Token&)) const;
  /// Flat index of `tok`, which must point into `flat()`.
  [[nodiscard]] std::uint32_t index_of(const Token* tok) const {
    return static_cast<std::uint32_t>(tok - flat().data());
  }

  /// Number of top-level trees (linear in the number of trees).
  [[nodiscard]] std::size_t tree_count() const;

 private:
  struct Storage {
    std::vector<Token> tokens;
    GroupSource* source = nullptr;
    std::uint32_t refs = 1;  // the streams that point here
  };
  void drop() noexcept;

  Storage* storage_ = nullptr;
  std::uint32_t begin_ = 0;
  std::uint32_t end_ = 0;
};

/// Iterates the top-level trees of a flat run, skipping group contents.
class TreeIterator {
 public:
  TreeIterator(const Token* pos, const Token* end) : pos_(pos), end_(end) {}
  [[nodiscard]] bool done() const { return pos_ >= end_; }
  [[nodiscard]] const Token& operator*() const { return *pos_; }
  [[nodiscard]] const Token* get() const { return pos_; }
  void next() { pos_ += pos_->tree_size(); }

 private:
  const Token* pos_;
  const Token* end_;
};

}  // namespace tfwrap
