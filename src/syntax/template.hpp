// Rust code written as a template and appended to a builder token by token,
// for output that is mostly fixed code (the dispatch module's tables).
//
// The template is Rust source in a small subset: identifiers and keywords,
// integer and string literals, lifetimes (`'a`), punctuation (characters
// written together are joint but the last, so `::` and `->` come out as the
// lexer gives them; write `> >` for two closing angle brackets), and `()`,
// `[]`, `{}` as groups. `$0` to `$9` append what the hole given for them
// holds. Every token is at the builder's call site. Texts are views into
// the template, which must be a string literal of the program (static
// storage).
#pragma once

#include <cassert>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "syntax/builder.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

/// What a `$N` of a template appends: tokens as they are (a stream's, one
/// token, or a run of flat tokens), a number as an integer literal at the
/// call site (`16`), or a new string literal of a value (or of pieces
/// joined) at a span. A hole only points at what it appends, which must
/// outlive the template's call.
class Hole {
 public:
  Hole(const TokenStream& stream) : kind_(Kind::Stream), stream_(&stream) {}  // NOLINT: a hole of each kind
  Hole(const Token& token) : kind_(Kind::Token), token_(&token) {}             // NOLINT
  Hole(std::span<const Token> tokens)                                          // NOLINT
      : kind_(Kind::Tokens), size_(tokens.size()), token_(tokens.data()) {}
  [[nodiscard]] static Hole number(std::uint64_t value) {
    Hole hole(Kind::Number);
    hole.size_ = value;
    return hole;
  }
  [[nodiscard]] static Hole string(std::string_view value, SpanId span) {
    Hole hole(Kind::String);
    hole.span_ = span;
    hole.size_ = value.size();
    hole.text_ = value.data();
    return hole;
  }
  /// A new string literal whose value is `pieces` joined, at `span`.
  [[nodiscard]] static Hole joined(std::initializer_list<std::string_view> pieces, SpanId span) {
    Hole hole(Kind::Joined);
    hole.span_ = span;
    hole.pieces_ = pieces;
    return hole;
  }

 private:
  friend class TemplateWriter;
  enum class Kind : std::uint8_t { Stream, Token, Tokens, Number, String, Joined };
  explicit Hole(Kind kind) : kind_(kind) {}

  Kind kind_;
  SpanId span_;  // String, Joined
  /// Tokens: how many; Number: the number; String: the value's length.
  std::uint64_t size_;
  union {
    const TokenStream* stream_;
    const Token* token_;
    const char* text_;
    std::initializer_list<std::string_view> pieces_;
  };
};

/// The pieces of one template appended in turn, with the parts made from
/// the input written to the builder between them: a group that one piece
/// opens stays open until a later piece closes it, so a piece may end in
/// `{` and the next begin with `}`. Every group must be closed by the last
/// piece.
class TemplateWriter {
 public:
  explicit TemplateWriter(TokenBuilder& out) : out_(out) {}
  TemplateWriter(const TemplateWriter&) = delete;
  TemplateWriter& operator=(const TemplateWriter&) = delete;
  ~TemplateWriter() { assert(open_.empty() || std::uncaught_exceptions() > 0); }

  void operator()(std::string_view code, std::initializer_list<Hole> holes = {});

 private:
  TokenBuilder& out_;
  /// The heads of the groups open, innermost last: pieces written in a
  /// recursion (modules in modules) nest as deeply as it goes.
  std::vector<std::size_t> open_;
};

/// A whole template, its groups closed within it.
void emit_template(TokenBuilder& out, std::string_view code,
                   std::initializer_list<Hole> holes = {});

/// The text of `value` as an integer literal: static for the small numbers,
/// in `arena` for the others.
[[nodiscard]] std::string_view number_text(Arena& arena, std::uint64_t value);

}  // namespace tfwrap
