// The token builder: appends identifiers, punctuation, literals, existing
// streams and delimited groups, and yields one immutable stream.
//
// Every token the builder spells out carries the call-site span unless a span
// is passed. Texts must outlive the stream: pass views into the input or into
// the builder's arena (`store`). The stream it finishes gets the group source
// the builder was made with, so the input trees copied into it can still be
// looked into.
#pragma once

#include <string_view>
#include <vector>

#include "syntax/arena.hpp"
#include "syntax/identifier.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

class TokenBuilder {
 public:
  TokenBuilder(Arena& arena, SpanId call_site, GroupSource* source = nullptr)
      : arena_(&arena), call_site_(call_site), source_(source) {}

  /// A new, empty builder with this one's arena, call site and source.
  [[nodiscard]] TokenBuilder fresh() const { return TokenBuilder(*arena_, call_site_, source_); }

  [[nodiscard]] SpanId call_site() const { return call_site_; }
  [[nodiscard]] Arena& arena() const { return *arena_; }

  /// An identifier; `text` without any `r#` prefix. The text must already be
  /// stable (a keyword literal, an input view, or `arena().store(...)`).
  TokenBuilder& ident(std::string_view text, SpanId span, IdentForm form = IdentForm::Plain);
  TokenBuilder& ident(std::string_view text) { return ident(text, call_site_); }
  /// Punctuation: every character but the last is joint, the last one alone,
  /// so `punct("::")` gives a joint `:` and an alone `:`.
  TokenBuilder& punct(std::string_view chars, SpanId span);
  TokenBuilder& punct(std::string_view chars) { return punct(chars, call_site_); }
  /// A lifetime `'name`: a joint `'` and the identifier `name` (stable text,
  /// as for `ident`), both at `span`.
  TokenBuilder& lifetime(std::string_view name, SpanId span);
  /// A literal written `text` as it would be in source (`4`, `"x"`), stable
  /// text as for `ident`.
  TokenBuilder& literal(std::string_view text, SpanId span);
  /// A new string literal whose value is `value`, escaped as an ordinary string.
  TokenBuilder& string_literal(std::string_view value, SpanId span);
  /// One existing token tree (a group is copied with its content).
  TokenBuilder& tree(const Token* head);
  /// A single non-group token, copied as it is.
  TokenBuilder& token(const Token& tok);
  TokenBuilder& append(const TokenStream& stream);

  /// A group with the given delimiter and spans; `body` fills its content.
  template <class Body>
  TokenBuilder& group(Delimiter delim, SpanId open, SpanId close, SpanId entire, Body&& body) {
    const std::size_t head = open_group(delim, open, close, entire);
    body();
    close_group(head);
    return *this;
  }
  template <class Body>
  TokenBuilder& group(Delimiter delim, Body&& body) {
    return group(delim, call_site_, call_site_, call_site_, static_cast<Body&&>(body));
  }
  /// A group whose delimiter and spans are copied from `like` (a group head);
  /// it is a new group, without origin.
  template <class Body>
  TokenBuilder& group_like(const Token& like, Body&& body) {
    return group(like.delimiter, like.span, like.close_span, like.entire_span,
                 static_cast<Body&&>(body));
  }

  /// For walks that rebuild a tree (see walk.hpp): opens a new group shaped
  /// like `like` (delimiter and spans, no origin), which holds what is
  /// appended until `close_group` is called with the index returned.
  std::size_t open_group_like(const Token& like) {
    return open_group(like.delimiter, like.span, like.close_span, like.entire_span);
  }
  void close_group(std::size_t head);

  [[nodiscard]] bool empty() const { return tokens_.empty(); }
  /// Room for `tokens` flat tokens in all, so a builder whose output size is
  /// known roughly grows once.
  void reserve(std::size_t tokens) { tokens_.reserve(tokens); }
  [[nodiscard]] TokenStream finish() &&;

 private:
  std::size_t open_group(Delimiter delim, SpanId open, SpanId close, SpanId entire);

  Arena* arena_;
  SpanId call_site_;
  GroupSource* source_;
  std::vector<Token> tokens_;
};

/// `text` escaped as the body of an ordinary Rust string literal (no quotes).
[[nodiscard]] std::string escape_string_content(std::string_view text);

}  // namespace tfwrap
