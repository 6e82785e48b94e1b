/*
 * Compares two flat runs of tokens and reports the first place where they part, as a diagnostic
 * placed in the source. Both public functions share one walk: the first compares spans as well,
 * while the second leaves them out. For each pair a cheap yes-or-no test runs first, and only a
 * mismatch goes on to the slower function that words the message. The two must check the same
 * fields, so a new token field belongs in both.
 */
#include "round_trip.hpp"

#include <string>

namespace tfwrap::cli {

namespace {

// A group shows only its delimiters, as in `( ... )`, because its content follows as separate
// tokens in the run and is compared there.
std::string describe(const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident: return (t.raw ? "r#" : "") + std::string(t.text);
    case TokenKind::Literal: return std::string(t.text);
    case TokenKind::Punct: return std::string(1, t.punct);
    case TokenKind::Group: break;
  }
  if (t.delimiter == Delimiter::None) return "invisible group";
  return open_char(t.delimiter) + std::string(" ... ") + close_char(t.delimiter);
}

std::string_view kind_name(TokenKind k) {
  switch (k) {
    case TokenKind::Ident: return "identifier";
    case TokenKind::Punct: return "punct";
    case TokenKind::Literal: return "literal";
    case TokenKind::Group: return "group";
  }
  return "token";
}

std::string position(const SourceMap& map, SpanId id) {
  // The id is looked up only if the map holds it, so a token with a foreign span still gets a
  // message.
  if (!map.contains(id)) return "unknown span";
  const SourcePos p = map.range(id).begin;
  return std::to_string(p.line) + ":" + std::to_string(p.column);
}

// Spans are ignored for tokens lexed again from printed text, since their positions refer to that
// text and not to the source.
enum class Spans : bool { Ignore, Compare };

/// What differs between two tokens at the same place, or an empty string.
std::string compare(const Token& a, const Token& b, const SourceMap& map, Spans spans,
                    std::string_view trip) {
  // A typical result is "round trip changed the spacing of `:`: source joint, printed alone".
  const auto changed = [&](std::string_view what, const std::string& from, const std::string& to) {
    return std::string(trip) + " changed the " + std::string(what) + " of `" + describe(a) +
           "`: source " + from + ", printed " + to;
  };
  // Kind comes first because the switch below reads only the fields that belong to the kind of
  // `a`, which would mean nothing for a `b` of another kind.
  if (a.kind != b.kind) {
    return changed("kind", std::string(kind_name(a.kind)),
                   std::string(kind_name(b.kind)) + " `" + describe(b) + "`");
  }
  switch (a.kind) {
    case TokenKind::Ident:
      if (a.text != b.text) return changed("text", "`" + describe(a) + "`", "`" + describe(b) + "`");
      if (a.raw != b.raw) return changed("raw flag", a.raw ? "raw" : "not raw", b.raw ? "raw" : "not raw");
      break;
    case TokenKind::Punct:
      if (a.punct != b.punct) return changed("text", "`" + describe(a) + "`", "`" + describe(b) + "`");
      if (a.spacing != b.spacing) {
        const auto name = [](Spacing s) { return s == Spacing::Joint ? "joint" : "alone"; };
        return changed("spacing", name(a.spacing), name(b.spacing));
      }
      break;
    case TokenKind::Literal:
      if (a.text != b.text) return changed("text", "`" + describe(a) + "`", "`" + describe(b) + "`");
      break;
    case TokenKind::Group:
      if (a.delimiter != b.delimiter) return changed("delimiter", describe(a), describe(b));
      // The length catches a moved closing delimiter: `(a) b` and `(a b)` give the same tokens in
      // the same order, and only the size of the group differs.
      if (a.size != b.size) {
        return changed("length", std::to_string(a.size) + " tokens", std::to_string(b.size) + " tokens");
      }
      break;
  }
  // Spans come last, so a token that differs in both text and position is reported for its text.
  if (spans == Spans::Ignore) return {};
  if (a.span != b.span) return changed("span", position(map, a.span), position(map, b.span));
  if (a.is_group()) {
    if (a.close_span != b.close_span) {
      return changed("closing span", position(map, a.close_span), position(map, b.close_span));
    }
    if (a.entire_span != b.entire_span) {
      return changed("group span", position(map, a.entire_span), position(map, b.entire_span));
    }
  }
  return {};
}

// When both views share address and length the characters need not be read; otherwise the contents
// decide, so equal text stored in two places still counts as the same.
bool same_text(std::string_view a, std::string_view b) {
  // A printed token is most often a copy of the source token, text and all.
  return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

/// True when `compare` would find nothing: the check's common case, without
/// building any message.
bool same(const Token& a, const Token& b, Spans spans) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TokenKind::Ident:
      if (a.raw != b.raw || !same_text(a.text, b.text)) return false;
      break;
    case TokenKind::Punct:
      if (a.punct != b.punct || a.spacing != b.spacing) return false;
      break;
    case TokenKind::Literal:
      if (!same_text(a.text, b.text)) return false;
      break;
    case TokenKind::Group:
      if (a.delimiter != b.delimiter || a.size != b.size) return false;
      break;
  }
  if (spans == Spans::Ignore) return true;
  // The closing and entire spans are compared for groups alone, as in `compare`.
  return a.span == b.span &&
         (!a.is_group() || (a.close_span == b.close_span && a.entire_span == b.entire_span));
}

Diagnostic at(const SourceMap& map, SpanId span, std::string message) {
  return Diagnostic{std::move(message), span_range(map, span, span)};
}

}  // namespace

namespace {

std::optional<Diagnostic> difference(std::span<const Token> source, std::span<const Token> printed,
                                     const SourceMap& map, SpanId after, Spans spans,
                                     std::string_view trip, Extent extent) {
  const std::size_t common = std::min(source.size(), printed.size());
  // A single loop covers nested groups too, because each group's content follows its head in the
  // run.
  for (std::size_t i = 0; i < common; ++i) {
    if (same(source[i], printed[i], spans)) continue;
    std::string found = compare(source[i], printed[i], map, spans, trip);
    // An empty string means that no difference was found, and the walk goes on rather than report
    // a blank message.
    if (!found.empty()) return at(map, source[i].error_span(), std::move(found));
  }
  // Here the shared part is equal. With 5 source tokens and 3 printed ones, `common` is 3 and
  // `source[3]` is the first one lost.
  if (source.size() > common) {
    const Token& lost = source[common];
    return at(map, lost.error_span(),
              std::string(trip) + " dropped the tokens from `" + describe(lost) + "` on");
  }
  if (printed.size() > common) {
    // An added token has no counterpart in the source to point at, so the caller's `after` gives
    // the place.
    return at(map, after,
              std::string(trip) + " added tokens after the end of the " +
                  (extent == Extent::File ? "source" : "item") + ", from `" +
                  describe(printed[common]) + "`");
  }
  return std::nullopt;
}

}  // namespace

std::optional<Diagnostic> first_difference(std::span<const Token> source,
                                           std::span<const Token> printed, const SourceMap& map,
                                           SpanId after, Extent extent) {
  return difference(source, printed, map, after, Spans::Compare, "round trip", extent);
}

std::optional<Diagnostic> first_relex_difference(std::span<const Token> source,
                                                 std::span<const Token> relexed,
                                                 const SourceMap& map, SpanId after,
                                                 Extent extent) {
  return difference(source, relexed, map, after, Spans::Ignore, "printing as text", extent);
}

}  // namespace tfwrap::cli
