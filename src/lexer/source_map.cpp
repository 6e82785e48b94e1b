/*
 * Turns byte offsets in registered texts into line and column positions, and does so only when a
 * range is asked for. Registering a text gives it its own stretch of one shared offset space and
 * records where its lines start. Span entries hold offsets in that space, so a text has to be
 * registered before its spans can be resolved. Ranges given as positions sit in a side table, and
 * their entries hold an index into it.
 */
#include "lexer/source_map.hpp"

#include <algorithm>
#include <cstring>

namespace tfwrap {

namespace {

/// Characters (not continuation bytes) in `text`.
std::uint32_t count_chars(std::string_view text) {
  std::uint32_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

}  // namespace

SourceMap::SourceMap() { add({}); }

// The bound keeps each offset of a text, its end included, below kGiven, so a byte entry is not
// mistaken for a given one.
std::optional<std::uint32_t> SourceMap::add_text(std::string_view text) {
  // One offset past the end stays free, so that the end of one text is never
  // the start of the next.
  if (text.size() >= std::size_t{kGiven} - next_base_) return std::nullopt;
  Text t{next_base_, text, {0}};
  for (const char* p = text.data(), *end = text.data() + text.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));) {
    ++p;
    t.line_starts.push_back(static_cast<std::uint32_t>(p - text.data()));
  }
  next_base_ += static_cast<std::uint32_t>(text.size()) + 1;
  texts_.push_back(std::move(t));
  return texts_.back().base;
}

void SourceMap::reserve(std::size_t spans) {
  // Geometric growth, so that many small texts lexed into one map do not
  // copy the table each time.
  const std::size_t need = entries_.size() + spans;
  if (need <= entries_.capacity()) return;
  entries_.reserve(std::max(need, 2 * entries_.capacity()));
}

std::span<const std::byte> SourceMap::table_storage() const {
  return {reinterpret_cast<const std::byte*>(entries_.data()), entries_.capacity() * sizeof(Entry)};
}

SpanId SourceMap::add(SourceRange range) {
  given_.push_back(range);
  return add_bytes(kGiven, static_cast<std::uint32_t>(given_.size() - 1));
}

SourceRange SourceMap::range(SpanId id) const {
  const Entry e = entries_.at(span_index(id));
  if (e.begin == kGiven) return given_[e.end];
  return {position(e.begin), position(e.end)};
}

SourcePos SourceMap::position(std::uint32_t offset) const {
  // Bases rise in order of registration, so the search can be binary. Texts of 5 and 4 bytes get
  // bases 0 and 6: offset 5 is the end of the first, 6 the start of the second.
  const auto text = std::upper_bound(texts_.begin(), texts_.end(), offset,
                                     [](std::uint32_t o, const Text& t) { return o < t.base; });
  if (text == texts_.begin()) return {};
  const Text& t = *(text - 1);
  const std::uint32_t at = std::min(offset - t.base, static_cast<std::uint32_t>(t.text.size()));
  const auto line = std::upper_bound(t.line_starts.begin(), t.line_starts.end(), at) - 1;
  return {static_cast<std::uint32_t>(line - t.line_starts.begin() + 1),
          1 + count_chars(t.text.substr(*line, at - *line))};
}

// Needs no map, but scans from the start of the text on each call. An offset past the end counts
// as the end.
SourcePos position_in(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t last_break = before.rfind('\n');
  const auto lines = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n'));
  const std::string_view line =
      last_break == std::string_view::npos ? before : before.substr(last_break + 1);
  return {1 + lines, 1 + count_chars(line)};
}

}  // namespace tfwrap
