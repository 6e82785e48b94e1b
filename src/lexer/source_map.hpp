// Positions in source text, and the span table that maps the lexer's spans
// back to them. Kept apart from the lexer: the tool's diagnostics and dumps
// need positions without lexing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "syntax/token.hpp"

namespace tfwrap {

/// A source position; line and column count from 1, columns in characters.
struct SourcePos {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};

/// A source range: from `begin` up to (not including) `end`.
struct SourceRange {
  SourcePos begin;
  SourcePos end;
};

/// The span table of lexed source. Id 0 is reserved (an empty range at 1:1)
/// so that lexed spans never collide with the bridge's call site.
///
/// A lexed span is stored as two byte offsets into a text the map knows
/// (8 bytes an entry); its line:col range is worked out only when asked for,
/// from a table of line starts. Ranges made by the tool itself (a call site,
/// the end of the file) are stored as given.
class SourceMap {
 public:
  SourceMap();

  /// Registers `text`, which must outlive the map, and returns the offset of
  /// its first byte for `add_bytes`; nullopt when the map's offsets (32 bits
  /// for all texts together) cannot reach its end.
  [[nodiscard]] std::optional<std::uint32_t> add_text(std::string_view text);
  /// A span over the bytes [begin, end) of a registered text, both given
  /// from `add_text`'s offset.
  SpanId add_bytes(std::uint32_t begin, std::uint32_t end) {
    entries_.push_back({begin, end});
    return SpanId{static_cast<std::uint32_t>(entries_.size() - 1)};
  }
  /// A span over a range given as line:col positions.
  SpanId add(SourceRange range);
  /// Room for `spans` more spans without moving the table.
  void reserve(std::size_t spans);
  /// The table's reserved storage, written or not: for the owner of a large
  /// map to advise the system about (tools/huge_pages.hpp).
  [[nodiscard]] std::span<const std::byte> table_storage() const;

  /// The range `id` points at; a span resolved at the call site points at
  /// the range its index names. `id` must be in the map (see `contains`).
  [[nodiscard]] SourceRange range(SpanId id) const;
  [[nodiscard]] bool contains(SpanId id) const { return span_index(id) < entries_.size(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  /// Byte offsets, or `begin == kGiven` and `end` indexing `given_`.
  struct Entry {
    std::uint32_t begin;
    std::uint32_t end;
  };
  static constexpr std::uint32_t kGiven = UINT32_MAX;

  struct Text {
    std::uint32_t base;  // offset of its first byte
    std::string_view text;
    std::vector<std::uint32_t> line_starts;  // relative to `base`
  };
  [[nodiscard]] SourcePos position(std::uint32_t offset) const;

  std::vector<Entry> entries_;
  std::vector<SourceRange> given_;
  std::vector<Text> texts_;
  std::uint32_t next_base_ = 0;
};

/// The line:col position of byte `offset` of `text`.
[[nodiscard]] SourcePos position_in(std::string_view text, std::size_t offset);

}  // namespace tfwrap
