/*
 * Turns template text into builder tokens in one left-to-right pass. A lookup table classes the
 * first byte of each token, and the class decides how far the token runs and which builder call
 * appends it. The heads of open groups sit on a stack kept by the writer rather than by the call,
 * so a later piece can close what an earlier one opened. A malformed template throws partway
 * through, after the tokens before the bad spot have already reached the builder.
 */
#include "syntax/template.hpp"

#include <array>
#include <stdexcept>

#include "syntax/error.hpp"

namespace tfwrap {

namespace {

/// What a character of a template starts or continues.
enum class Class : std::uint8_t { Punct, Space, Ident, Digit, Open, Close, Hole, Quote, Tick };

// Built at compile time. Later tests override earlier ones, and a byte that matches none stays
// Punct, so a tab or a byte above 127 counts as punctuation, not as space.
constexpr std::array<Class, 256> kClasses = [] {
  std::array<Class, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61). The neighbours
    // stay out, as '@' becomes 0x60 and '[' becomes 0x7B, just either side of the letters.
    const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    Class k = Class::Punct;
    if (c == ' ' || c == '\n') k = Class::Space;
    if (letter || c == '_') k = Class::Ident;
    if (c >= '0' && c <= '9') k = Class::Digit;
    if (c == '(' || c == '[' || c == '{') k = Class::Open;
    if (c == ')' || c == ']' || c == '}') k = Class::Close;
    if (c == '$') k = Class::Hole;
    if (c == '"') k = Class::Quote;
    if (c == '\'') k = Class::Tick;
    classes[static_cast<std::size_t>(c)] = k;
  }
  return classes;
}();

// The cast matters where char is signed: a byte above 127 would otherwise be a negative index.
Class class_of(char c) { return kClasses[static_cast<unsigned char>(c)]; }

/// Identifiers, numbers and the names of lifetimes are runs of these.
bool ident_char(char c) {
  const Class k = class_of(c);
  return k == Class::Ident || k == Class::Digit;
}

/// The text of every number below 100, two digits each.
constexpr std::array<char, 200> kTwoDigits = [] {
  std::array<char, 200> digits{};
  for (std::size_t i = 0; i < 100; ++i) {
    digits[2 * i] = static_cast<char>('0' + i / 10);
    digits[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return digits;
}();

/// A template is program text: one that is malformed is a fault of the
/// core, which the entry reports as an internal error.
[[noreturn]] void malformed(std::string_view code) {
  throw std::logic_error(join_text({"malformed template: ", code.substr(0, 40)}));
}

}  // namespace

// For 7 the view is the single character at index 15, the second digit of "07"; for 42 it is the
// two at index 84. Larger values are written backwards from the end of a 20-character buffer,
// enough for the largest 64-bit number, and stored in the arena because the buffer dies on return.
std::string_view number_text(Arena& arena, std::uint64_t value) {
  if (value < 10) return {&kTwoDigits[2 * value + 1], 1};
  if (value < 100) return {&kTwoDigits[2 * value], 2};
  char digits[20];
  char* first = digits + sizeof digits;
  for (; value != 0; value /= 10) *--first = static_cast<char>('0' + value % 10);
  return arena.store(std::string_view(first, static_cast<std::size_t>(digits + sizeof digits - first)));
}

void TemplateWriter::operator()(std::string_view code, std::initializer_list<Hole> holes) {
  TokenBuilder& out = out_;
  const SpanId at = out.call_site();
  const char* const text = code.data();
  const std::size_t end = code.size();
  Token group;
  group.kind = TokenKind::Group;
  group.span = group.close_span = group.entire_span = at;
  std::size_t i = 0;
  while (i < end) {
    // From here `i` is one past the token's first character, so the branches below scan from the
    // second.
    const std::size_t start = i++;
    const Class kind = class_of(text[start]);
    switch (kind) {
      case Class::Space: break;
      case Class::Open:
        group.delimiter = delimiter_of(text[start]);
        open_.push_back(out.open_group_like(group));
        break;
      case Class::Close:
        // The stack also holds groups left open by earlier calls, so only a closer with no open
        // group at all is refused.
        if (open_.empty()) malformed(code);
        out.close_group(open_.back());
        open_.pop_back();
        break;
      case Class::Hole: {
        // A `$` at the very end gets an index equal to the hole count and so fails the check
        // below. A character below '0' wraps to a huge index and fails too.
        const std::size_t index = i < end ? static_cast<std::size_t>(text[i] - '0') : holes.size();
        if (index >= holes.size()) malformed(code);
        ++i;
        const Hole& hole = holes.begin()[index];
        switch (hole.kind_) {
          case Hole::Kind::Stream: out.append(*hole.stream_); break;
          case Hole::Kind::Token: out.token(*hole.token_); break;
          case Hole::Kind::Tokens:
            for (std::size_t t = 0; t < hole.size_; ++t) out.token(hole.token_[t]);
            break;
          case Hole::Kind::Number: out.literal(number_text(out.arena(), hole.size_), at); break;
          case Hole::Kind::String:
            out.string_literal(std::string_view(hole.text_, hole.size_), hole.span_);
            break;
          case Hole::Kind::Joined: out.string_literal(join_text(hole.pieces_), hole.span_); break;
        }
        break;
      }
      case Class::Quote:
        for (; i < end && text[i] != '"'; ++i) {
          // Skips the escaped character, so the `\"` in `"a\"b"` does not end the literal. The
          // text keeps its quotes and escapes as written.
          if (text[i] == '\\') ++i;
        }
        if (i >= end) malformed(code);
        ++i;
        out.literal(std::string_view(text + start, i - start), at);
        break;
      case Class::Digit:
      case Class::Ident:
        while (i < end && ident_char(text[i])) ++i;
        if (kind == Class::Digit) {
          out.literal(std::string_view(text + start, i - start), at);
        } else {
          out.ident(std::string_view(text + start, i - start), at);
        }
        break;
      case Class::Tick:
        // In `'a` the tick is dropped and the lifetime gets the text `a`. A tick with no
        // identifier character after it falls through and is treated as punctuation.
        if (i < end && ident_char(text[i])) {
          while (i < end && ident_char(text[i])) ++i;
          out.lifetime(std::string_view(text + start + 1, i - start - 1), at);
          break;
        }
        [[fallthrough]];
      case Class::Punct:
        // A run of punctuation, joint up to its last character; a lifetime
        // after it (`&'a`) starts a token of its own.
        for (; i < end; ++i) {
          const Class k = class_of(text[i]);
          // For `&'a` the run stops after `&`, leaving the tick to start the next token.
          if (k == Class::Tick && i + 1 < end && ident_char(text[i + 1])) break;
          if (k != Class::Punct && k != Class::Tick) break;
        }
        out.punct(std::string_view(text + start, i - start), at);
        break;
    }
  }
}

void emit_template(TokenBuilder& out, std::string_view code, std::initializer_list<Hole> holes) {
  TemplateWriter piece(out);
  piece(code, holes);
}

}  // namespace tfwrap
