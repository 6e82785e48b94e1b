#include "syntax/lookahead.hpp"

#include <cassert>
#include <string>

#include "syntax/parse_input.hpp"

namespace tfwrap {

Lookahead::Lookahead(const ParseInput& in) : in_(in), position_(in.position()) {}

bool Lookahead::keyword(std::string_view word) {
  return record(in_.at_keyword(word), word, true);
}

bool Lookahead::punct(std::string_view chars) {
  return record(in_.at_puncts(chars), chars, true);
}

bool Lookahead::group(Delimiter d) {
  return record(in_.at_group(d), group_description(d), false);
}

bool Lookahead::check(bool present, std::string_view what) {
  return record(present, what, false);
}

bool Lookahead::Alternative::operator==(const Alternative& other) const {
  return std::string_view(text, size) == std::string_view(other.text, other.size) &&
         quoted == other.quoted;
}

bool Lookahead::record(bool present, std::string_view text, bool quoted) {
  assert(in_.position() == position_);
  // Kept as peeked, twice if so; error() lists each once. The most peeks
  // a rule makes (an item's kinds, `extern` twice among them) fit.
  assert(count_ < seen_.size());
  if (count_ < seen_.size()) {
    seen_[count_++] = {.text = text.data(), .size = static_cast<std::uint32_t>(text.size()),
                       .quoted = quoted};
  }
  return present;
}

Error Lookahead::error() const {
  assert(in_.position() == position_);
  // Each alternative once, in the order first peeked.
  std::array<const Alternative*, 16> once;
  std::size_t count = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    bool seen = false;
    for (std::size_t j = 0; j < count && !seen; ++j) seen = *once[j] == seen_[i];
    if (!seen) once[count++] = &seen_[i];
  }
  // The list as pieces, joined once: "one of: " and, for each, ", ", the
  // backquotes if quoted, the text.
  std::array<std::string_view, 1 + 4 * 16> pieces;
  std::size_t n = 0;
  if (count != 1) pieces[n++] = "one of: ";
  for (std::size_t i = 0; i < count; ++i) {
    const Alternative& alt = *once[i];
    if (i > 0) pieces[n++] = ", ";
    if (alt.quoted) pieces[n++] = "`";
    pieces[n++] = std::string_view(alt.text, alt.size);
    if (alt.quoted) pieces[n++] = "`";
  }
  return in_.error_expected(join_text(std::span<const std::string_view>(pieces.data(), n)));
}

Failure Lookahead::fail() const { return Failure{new_error(error())}; }

}  // namespace tfwrap
