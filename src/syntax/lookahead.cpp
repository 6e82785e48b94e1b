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

bool Lookahead::record(bool present, std::string_view text, bool quoted) {
  assert(in_.position() == position_);
  for (std::size_t i = 0; i < count_; ++i) {
    const Alternative& seen = seen_[i];
    if (std::string_view(seen.text, seen.size) == text && seen.quoted == quoted) return present;
  }
  assert(count_ < seen_.size());
  if (count_ < seen_.size()) {
    seen_[count_++] = {.text = text.data(), .size = static_cast<std::uint32_t>(text.size()),
                       .quoted = quoted};
  }
  return present;
}

Error Lookahead::error() const {
  assert(in_.position() == position_);
  std::string list = count_ == 1 ? "" : "one of: ";
  for (std::size_t i = 0; i < count_; ++i) {
    if (i > 0) list += ", ";
    if (seen_[i].quoted) list += '`';
    list += std::string_view(seen_[i].text, seen_[i].size);
    if (seen_[i].quoted) list += '`';
  }
  return in_.error_expected(list);
}

Failure Lookahead::fail() const { return Failure{new_error(error())}; }

}  // namespace tfwrap
