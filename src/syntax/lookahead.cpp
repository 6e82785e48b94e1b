/*
 * Tests alternatives at one input position and remembers what was tried, so a failed choice can
 * report what was expected. The tests go through `record`, which hands their outcome back
 * unchanged, and `error` renders the list. The input must not advance in between.
 */
#include "syntax/lookahead.hpp"

#include <cassert>
#include <string>

#include "syntax/parse_input.hpp"

namespace tfwrap {

Lookahead::Lookahead(const ParseInput& in) : in_(in), position_(in.position()) {}

bool Lookahead::keyword(std::string_view word) {
  return record(in_.at_keyword(word), {.text = word, .quoted = true});
}

bool Lookahead::punct(std::string_view chars) {
  return record(in_.at_puncts(chars), {.text = chars, .quoted = true});
}

bool Lookahead::group(Delimiter d) {
  return record(in_.at_group(d), {.text = group_description(d), .quoted = false});
}

bool Lookahead::check(bool present, std::string_view what) {
  return record(present, {.text = what, .quoted = false});
}

bool Lookahead::record(bool present, Alternative alt) {
  assert(in_.position() == position_);
  // An alternative asked for twice is listed once; quoted and unquoted entries with equal text
  // stay separate.
  for (std::size_t i = 0; i < count_; ++i) {
    if (seen_[i].text == alt.text && seen_[i].quoted == alt.quoted) return present;
  }
  assert(count_ < seen_.size());
  // With asserts off, an alternative beyond the table's capacity is only missing from the message.
  if (count_ < seen_.size()) seen_[count_++] = alt;
  return present;
}

Error Lookahead::error() const {
  assert(in_.position() == position_);
  // Trying `keyword("fn")` and then `punct(";")` gives "one of: `fn`, `;`"; the keyword alone
  // gives "`fn`".
  std::string list = count_ == 1 ? "" : "one of: ";
  for (std::size_t i = 0; i < count_; ++i) {
    if (i > 0) list += ", ";
    if (seen_[i].quoted) list += '`';
    list += seen_[i].text;
    if (seen_[i].quoted) list += '`';
  }
  return in_.error_expected(list);
}

}  // namespace tfwrap
