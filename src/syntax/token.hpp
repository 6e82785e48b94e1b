// Token model: the trees a proc macro receives, stored flat.
//
// A stream is one contiguous run of `Token`s. A group is a single entry whose
// `size` counts every token of its content (nested ones included), so the
// content is the `size` entries that follow it and skipping a group is O(1).
// The one exception is a lazy group, whose content lives in a stream of its
// own until someone asks for it (see `Token::lazy`).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tfwrap {

/// A span of one expansion. The low 30 bits index the span table (the bridge
/// keeps it on the compiler side, the CLI keeps line:col ranges); id 0 is the
/// call site of the compiler bridge. The top two bits say how names at the
/// span resolve: 0 as the indexed span itself, `kSpanAtCallSite` as the call
/// site and `kSpanAtMixedSite` as the mixed site while pointing at the
/// indexed span. docs/bridge.md has the format.
enum class SpanId : std::uint32_t {};

inline constexpr SpanId kBridgeCallSite{0};

/// The bits of a span id that index the span table.
inline constexpr std::uint32_t kSpanIndexBits = (std::uint32_t{1} << 30) - 1;
/// `Span::call_site().located_at(span)`: names resolve at the call site,
/// diagnostics point at the indexed span.
inline constexpr std::uint32_t kSpanAtCallSite = std::uint32_t{1} << 31;
/// `Span::mixed_site().located_at(span)`: local variables resolve at the
/// macro's own site, so a parameter the macro names meets no name of the
/// user's; other names resolve at the call site.
inline constexpr std::uint32_t kSpanAtMixedSite = std::uint32_t{1} << 30;

/// The table index of `id`: the span it points at, whatever its resolution.
[[nodiscard]] constexpr std::uint32_t span_index(SpanId id) {
  return static_cast<std::uint32_t>(id) & kSpanIndexBits;
}
/// True when `id` resolves in one of the ways the shim knows: as the
/// indexed span, at the call site or at the mixed site.
[[nodiscard]] constexpr bool known_resolution(SpanId id) {
  const std::uint32_t resolution = static_cast<std::uint32_t>(id) & ~kSpanIndexBits;
  return resolution == 0 || resolution == kSpanAtCallSite || resolution == kSpanAtMixedSite;
}
/// A span pointing where `located` points, whose names resolve at the call
/// site (`::core` then means the `core` crate in every edition).
[[nodiscard]] constexpr SpanId resolved_at_call_site(SpanId located) {
  return SpanId{span_index(located) | kSpanAtCallSite};
}
/// A span pointing where `located` points, at which a local variable is
/// the macro's own: no name of the user's reaches it, nor it them.
[[nodiscard]] constexpr SpanId resolved_at_mixed_site(SpanId located) {
  return SpanId{span_index(located) | kSpanAtMixedSite};
}

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Group };

enum class Delimiter : std::uint8_t { Parenthesis, Bracket, Brace, None };

/// The characters that open and close a group with delimiter `d`: `()`,
/// `[]`, `{}`, and two zeros for `None`, which has no characters.
[[nodiscard]] constexpr std::string_view delimiter_chars(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "()";
    case Delimiter::Bracket: return "[]";
    case Delimiter::Brace: return "{}";
    case Delimiter::None: break;
  }
  return std::string_view("\0\0", 2);
}

/// The character that opens a group with delimiter `d`, 0 for `None`.
[[nodiscard]] constexpr char open_char(Delimiter d) { return delimiter_chars(d)[0]; }
/// The character that closes a group with delimiter `d`, 0 for `None`.
[[nodiscard]] constexpr char close_char(Delimiter d) { return delimiter_chars(d)[1]; }

/// The delimiter that `c` opens or closes; `None` for any other character.
[[nodiscard]] constexpr Delimiter delimiter_of(char c) {
  for (const Delimiter d : {Delimiter::Parenthesis, Delimiter::Bracket, Delimiter::Brace}) {
    if (c == open_char(d) || c == close_char(d)) return d;
  }
  return Delimiter::None;
}

enum class Spacing : std::uint8_t { Alone, Joint };

/// The origin of a token the core made itself: there is no original
/// compiler object to re-emit (the shim's `NO_ORIGIN`).
inline constexpr std::uint32_t kNoOrigin = UINT32_MAX;

/// One token, or the head of a group. Trivially copyable; texts point into
/// storage that outlives the expansion (the input buffer or an `Arena`).
struct Token {
  TokenKind kind = TokenKind::Punct;
  Delimiter delimiter = Delimiter::None;  // Group
  Spacing spacing = Spacing::Alone;       // Punct
  bool raw = false;                       // Ident written `r#name`
  /// Group: its content did not come with the stream (`size` is 0). The
  /// stream's `GroupSource` supplies it by `origin` on first use, through
  /// `TokenStream::group_content`; copied as it is, the group goes back to
  /// the compiler as its original object without the content ever crossing.
  bool lazy = false;
  char punct = 0;                         // Punct character
  /// Ident: the name without `r#`. Literal: source text, suffix included.
  std::string_view text;
  SpanId span{};         // Ident, Punct, Literal; Group: opening delimiter
  SpanId close_span{};   // Group: closing delimiter
  SpanId entire_span{};  // Group: the whole group
  std::uint32_t size = 0;           // Group: number of content entries
  /// Literal, Group: the index of the original in the bridge's literal or
  /// group table. Copying a token or a whole tree keeps it, so the shim
  /// re-emits an unchanged group as the compiler's own object; a group the
  /// builder makes has none.
  /// Ident: the index in the bridge's table of identifiers only the compiler
  /// can make (`$crate`; `proc_macro::Ident::new` refuses the text), which
  /// the shim re-emits as they came; ordinary identifiers have none. Code
  /// that renames a copied identifier must drop it (`renamed`).
  std::uint32_t origin = kNoOrigin;

  [[nodiscard]] bool is_ident() const { return kind == TokenKind::Ident; }
  [[nodiscard]] bool is_punct() const { return kind == TokenKind::Punct; }
  [[nodiscard]] bool is_literal() const { return kind == TokenKind::Literal; }
  [[nodiscard]] bool is_group() const { return kind == TokenKind::Group; }

  /// True for a non-raw identifier spelled exactly `word` (keywords too).
  [[nodiscard]] bool is_keyword(std::string_view word) const {
    return kind == TokenKind::Ident && !raw && text == word;
  }
  [[nodiscard]] bool is_punct(char c) const {
    return kind == TokenKind::Punct && punct == c;
  }
  [[nodiscard]] bool is_group(Delimiter d) const {
    return kind == TokenKind::Group && delimiter == d;
  }
  /// The span used when reporting an error at this token: a group is reported
  /// at its opening delimiter.
  [[nodiscard]] SpanId error_span() const { return span; }
  /// The span of this token as a construct's first token: a group covers itself.
  [[nodiscard]] SpanId construct_span() const {
    return kind == TokenKind::Group ? entire_span : span;
  }
  /// Number of flat entries this tree occupies.
  [[nodiscard]] std::uint32_t tree_size() const {
    return kind == TokenKind::Group ? size + 1 : 1;
  }
};

/// `name` with the text `text`: a new identifier at the same span, without
/// the origin of the one it copies (a renamed token must never go back to
/// the compiler as the original) and never raw.
[[nodiscard]] inline Token renamed(const Token& name, std::string_view text) {
  Token out = name;
  out.kind = TokenKind::Ident;
  out.raw = false;
  out.text = text;
  out.origin = kNoOrigin;
  return out;
}

/// The characters a punctuation token may hold (those `proc_macro::Punct`
/// accepts; `'` only as the joint half of a lifetime).
[[nodiscard]] constexpr bool is_punct_char(char c) {
  // A switch rather than a search of the string: the bridge asks for every
  // punctuation token it reads or writes.
  switch (c) {
    case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*':
    case '/': case '%': case '^': case '&': case '|': case '@': case '.': case ',':
    case ';': case ':': case '#': case '$': case '?': case '\'':
      return true;
    default:
      return false;
  }
}

/// The identifier as the compiler prints it (`r#` kept for raw identifiers)
/// compared with `printed`.
[[nodiscard]] inline bool ident_prints_as(const Token& tok, std::string_view printed) {
  if (tok.kind != TokenKind::Ident) return false;
  if (!tok.raw) return tok.text == printed;
  return printed.size() == tok.text.size() + 2 && printed.starts_with("r#") &&
         printed.substr(2) == tok.text;
}

}  // namespace tfwrap
