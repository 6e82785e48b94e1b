// The fuzz harness: one input through the core, with the checks that decide
// whether the core behaved (see harness.hpp for the input layout).
#include "harness.hpp"

#include "fake_shim.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "bridge/ffi.hpp"
#include "bridge/flat.hpp"
#include "expand.hpp"
#include "rustc_version.hpp"
#include "lexer/lexer.hpp"
#include "syntax/parse.hpp"
#include "syntax/print.hpp"
#include "syntax/walk.hpp"
#include "test_codec.hpp"

namespace tfwrap::fuzz {

// ---------------------------------------------------------------- text

std::string to_source(std::span<const Token> flat) {
  struct Text {
    // A space first: text starting with `#!` would read as a shebang line.
    std::string out = " ";
    void token(const Token& tok) {
      switch (tok.kind) {
        case TokenKind::Ident:
          if (tok.raw) out += "r#";
          out += tok.text;
          out += ' ';
          break;
        case TokenKind::Punct:
          out += tok.punct;
          if (tok.spacing == Spacing::Alone) out += ' ';
          break;
        case TokenKind::Literal:
          out += tok.text;
          out += ' ';
          break;
        case TokenKind::Group:
          break;
      }
    }
    void open(const Token& head) { delimiter(open_char(head.delimiter)); }
    void close(const Token& head) { delimiter(close_char(head.delimiter)); }
    // A group without delimiters leaves no text.
    void delimiter(char c) {
      if (c == 0) return;
      out += c;
      out += ' ';
    }
  } text;
  walk(flat, text);
  return std::move(text.out);
}

namespace {

// ---------------------------------------------------------------- comparing

std::string describe(const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident: return std::string(t.raw ? "ident r#" : "ident ") + std::string(t.text);
    case TokenKind::Punct:
      return std::string("punct ") + t.punct + (t.spacing == Spacing::Joint ? " joint" : " alone");
    case TokenKind::Literal: return "literal " + std::string(t.text);
    case TokenKind::Group:
      return "group " + std::to_string(static_cast<int>(t.delimiter)) + " size " +
             std::to_string(t.size);
  }
  return "?";
}


}  // namespace

Outcome compare_exact(std::span<const Token> want, std::span<const Token> got,
                      std::string_view what, GroupOrigins origins) {
  const std::size_t n = std::min(want.size(), got.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Token& a = want[i];
    const Token& b = got[i];
    const bool same = a.kind == b.kind && a.span == b.span && [&] {
      switch (a.kind) {
        case TokenKind::Ident:
          return a.text == b.text && a.raw == b.raw &&
                 (origins == GroupOrigins::Ignore || a.origin == b.origin);
        case TokenKind::Punct: return a.punct == b.punct && a.spacing == b.spacing;
        case TokenKind::Literal: return a.text == b.text && a.origin == b.origin;
        case TokenKind::Group:
          return a.delimiter == b.delimiter && a.size == b.size && a.close_span == b.close_span &&
                 a.entire_span == b.entire_span &&
                 (origins == GroupOrigins::Ignore || a.origin == b.origin);
      }
      return false;
    }();
    if (!same) {
      return std::string(what) + ": entry " + std::to_string(i) + " is " + describe(b) +
             " (span " + std::to_string(static_cast<std::uint32_t>(b.span)) + "), expected " +
             describe(a) + " (span " + std::to_string(static_cast<std::uint32_t>(a.span)) + ")";
    }
  }
  if (want.size() != got.size()) {
    return std::string(what) + ": " + std::to_string(got.size()) + " entries, expected " +
           std::to_string(want.size());
  }
  return std::nullopt;
}

/// A token or the end of a delimited group, in source order; groups without
/// delimiters are looked through, as they are when printed as text.

namespace {

struct Event {
  const Token* tok;
  bool close;
};

std::vector<Event> events(std::span<const Token> flat) {
  struct Events {
    std::vector<Event> out;
    void token(const Token& tok) { out.push_back({&tok, false}); }
    void open(const Token& head) {
      if (head.delimiter != Delimiter::None) out.push_back({&head, false});
    }
    void close(const Token& head) {
      if (head.delimiter != Delimiter::None) out.push_back({&head, true});
    }
  } events;
  walk(flat, events);
  return std::move(events.out);
}


}  // namespace

Outcome compare_tokens(std::span<const Token> want_flat, std::span<const Token> got_flat,
                              SpacingCheck spacing, std::string_view what) {
  const auto want = events(want_flat);
  const auto got = events(got_flat);
  const std::size_t n = std::min(want.size(), got.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Token& a = *want[i].tok;
    const Token& b = *got[i].tok;
    bool same = want[i].close == got[i].close && a.kind == b.kind;
    if (same) {
      switch (a.kind) {
        case TokenKind::Ident: same = a.text == b.text && a.raw == b.raw; break;
        case TokenKind::Literal: same = a.text == b.text; break;
        case TokenKind::Group: same = a.delimiter == b.delimiter; break;
        case TokenKind::Punct: {
          const bool next_is_punct =
              i + 1 < want.size() && !want[i + 1].close && want[i + 1].tok->is_punct();
          same = a.punct == b.punct &&
                 (a.spacing == b.spacing ||
                  (spacing == SpacingCheck::BeforePunct && !next_is_punct));
          break;
        }
      }
    }
    if (!same) {
      return std::string(what) + ": token " + std::to_string(i) + " is " +
             (got[i].close ? "end of " : "") + describe(b) + ", expected " +
             (want[i].close ? "end of " : "") + describe(a);
    }
  }
  if (want.size() != got.size()) {
    return std::string(what) + ": " + std::to_string(got.size()) + " tokens, expected " +
           std::to_string(want.size());
  }
  return std::nullopt;
}


namespace {

// ---------------------------------------------------------------- checks

/// Lexed tokens survive the bridge: sent by the fake shim one level at a
/// time and fetched whole by the core, they are the same entries. This is
/// also what proves their groups well-formed.
Outcome check_sent_whole(const TokenStream& stream, std::uint32_t span_count,
                         std::string_view what) {
  FakeShim shim(span_count);
  const FakeShim::Received received = shim.receive(stream);
  if (!received.stream) {
    return std::string(what) + ": the core refused the stream sent by the shim: " +
           received.stream.error().message;
  }
  return compare_exact(stream.flat(), received.stream->flat(),
                       std::string(what) + " through the bridge");
}

/// The core's output survives the bridge: it encodes within `sizes` and the
/// shim reads it back as the same entries, each group that keeps an origin
/// as a head naming it (the shim re-emits the original) and each new group
/// with its entire span for all three spans.
Outcome check_output_codec(const TokenStream& output, flat::TableSizes sizes,
                           std::string_view what) {
  auto bytes = flat::encode_output(output, sizes);
  if (!bytes) return std::string(what) + ": encode failed: " + bytes.error().message;
  auto back = decode_output(*bytes, sizes);
  if (!back) return std::string(what) + ": own encoding does not decode: " + back.error().message;
  struct AsTheShimReadsIt {
    std::vector<Token> out;
    std::vector<std::size_t> open_heads;  // new groups whose size is still to come
    WalkStep open(const Token& head) {
      Token t;
      if (head.origin != kNoOrigin) {
        t.kind = TokenKind::Group;
        t.lazy = true;
        t.origin = head.origin;
        out.push_back(t);
        return WalkStep::SkipContent;
      }
      t = head;
      t.span = t.close_span = t.entire_span;
      open_heads.push_back(out.size());
      out.push_back(t);
      return WalkStep::Continue;
    }
    void close(const Token& head) {
      if (head.origin != kNoOrigin) return;
      out[open_heads.back()].size = static_cast<std::uint32_t>(out.size() - open_heads.back() - 1);
      open_heads.pop_back();
    }
    void token(const Token& tok) { out.push_back(tok); }
  } want;
  walk(output.flat(), want);
  return compare_exact(want.out, back->flat(), std::string(what) + " after codec",
                       GroupOrigins::Compare);
}

bool before(SourcePos a, SourcePos b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

/// Spans of lexed tokens: each range is ordered, tokens start in source
/// order, and a group's whole span runs from its opening to its closing
/// delimiter.
Outcome check_lexed_spans(std::span<const Token> flat, const SourceMap& map,
                                 std::uint32_t lines) {
  SourcePos last{};
  for (std::size_t i = 0; i < flat.size(); ++i) {
    const Token& tok = flat[i];
    const auto span_ok = [&](SpanId id) {
      return static_cast<std::uint32_t>(id) > 0 && static_cast<std::uint32_t>(id) < map.size();
    };
    const std::string at = "lexed token " + std::to_string(i) + " (" + describe(tok) + ")";
    if (!span_ok(tok.span)) return at + ": span id out of range";
    const SourceRange& r = map.range(tok.span);
    if (before(r.end, r.begin)) return at + ": span ends before it begins";
    if (r.begin.line < 1 || r.begin.column < 1 || r.end.line > lines) {
      return at + ": span outside the source";
    }
    if (before(r.begin, last)) return at + ": span starts before the previous token's";
    last = r.begin;
    if (tok.is_group()) {
      if (!span_ok(tok.close_span) || !span_ok(tok.entire_span)) return at + ": group span id out of range";
      const SourceRange& close = map.range(tok.close_span);
      const SourceRange& entire = map.range(tok.entire_span);
      if (before(close.begin, r.begin)) return at + ": closing delimiter before the opening one";
      if (before(entire.begin, r.begin) || before(r.begin, entire.begin) ||
          before(entire.end, close.end) || before(close.end, entire.end)) {
        return at + ": whole-group span is not open..close";
      }
      // The content must start after the opening delimiter and end before
      // the closing one.
      if (tok.size > 0) {
        const SourceRange& last_inner = map.range(flat[i + tok.size].span);
        if (before(close.begin, last_inner.begin)) return at + ": content after the closing delimiter";
      }
    }
  }
  return std::nullopt;
}

/// Lexes `source`; on success the tokens must be well-formed, carry sane
/// spans and lex back to themselves from their printed form.
Outcome check_lex(std::string_view source, Edition edition) {
  Arena arena;
  SourceMap map;
  const LexResult lexed = lex(source, edition, arena, map);
  const std::string what = "lex (edition " + std::to_string(static_cast<int>(edition)) + ")";
  const auto lines = static_cast<std::uint32_t>(1 + std::count(source.begin(), source.end(), '\n'));
  if (lexed.error) {
    if (!lexed.tokens.empty()) return what + ": tokens returned together with an error";
    const SourcePos pos = lexed.error->pos;
    if (pos.line < 1 || pos.column < 1 || pos.line > lines) {
      return what + ": error position " + std::to_string(pos.line) + ":" +
             std::to_string(pos.column) + " outside the source";
    }
    if (lexed.error->message.empty()) return what + ": error without a message";
    return std::nullopt;
  }
  if (auto failed = check_sent_whole(lexed.tokens, static_cast<std::uint32_t>(map.size()), what)) {
    return failed;
  }
  if (auto failed = check_lexed_spans(lexed.tokens.flat(), map, lines)) return what + ": " + *failed;

  const std::string printed = to_source(lexed.tokens.flat());
  Arena arena2;
  SourceMap map2;
  const LexResult again = lex(printed, edition, arena2, map2);
  if (again.error) {
    return what + ": printed tokens do not lex: " + again.error->message + " at " +
           std::to_string(again.error->pos.line) + ":" + std::to_string(again.error->pos.column) +
           " in `" + printed + "`";
  }
  return compare_tokens(lexed.tokens.flat(), again.tokens.flat(), SpacingCheck::Always,
                        what + " re-lexed from `" + printed + "`");
}

/// print(parse(x)) gives back exactly the tokens of x, spans included.
template <class Node>
Outcome check_print_back(const Node& node, const TokenStream& tokens, std::string_view what) {
  Arena arena;
  TokenBuilder out(arena, kBridgeCallSite);
  print(out, node);
  const TokenStream printed = std::move(out).finish();
  return compare_exact(tokens.flat(), printed.flat(), what);
}

Outcome check_round_trip(const TokenStream& tokens, SpanId scope) {
  if (auto file = parse_file(tokens, scope)) {
    if (auto failed = check_print_back(*file, tokens, "parse_file round trip")) return failed;
  }
  if (auto item = parse_item(tokens, scope)) {
    if (auto failed = check_print_back(*item, tokens, "parse_item round trip")) return failed;
  }
  if (auto mod = parse_mod_item(tokens, scope)) {
    if (auto failed = check_print_back(*mod, tokens, "parse_mod_item round trip")) return failed;
  }
  return std::nullopt;
}

/// Every span in `output` is the call site or a span of an input token: the
/// core spells out tokens at the call site and keeps the spans it copies.
Outcome check_span_origins(const TokenStream& output, const TokenStream& input,
                                  std::size_t span_count, SpanId call_site, std::string_view what) {
  // A span resolved at the call site counts as the span it points at.
  std::vector<bool> known(span_count, false);
  const auto mark = [&](SpanId id) {
    if (span_index(id) < known.size()) known[span_index(id)] = true;
  };
  mark(call_site);
  for (const Token& t : input.flat()) {
    mark(t.span);
    if (t.is_group()) mark(t.close_span), mark(t.entire_span);
  }
  const auto flat = output.flat();
  for (std::size_t i = 0; i < flat.size(); ++i) {
    const Token& t = flat[i];
    const auto ok = [&](SpanId id) {
      return known_resolution(id) && span_index(id) < known.size() && known[span_index(id)];
    };
    if (!ok(t.span) || (t.is_group() && (!ok(t.close_span) || !ok(t.entire_span)))) {
      return std::string(what) + ": output token " + std::to_string(i) + " (" + describe(t) +
             ") carries a span that is neither the call site nor an input span";
    }
  }
  return std::nullopt;
}

/// `stream` with every group numbered as the shim numbers them, from `next`
/// on in depth-first order: each group's origin is its own index.
TokenStream with_group_origins(const TokenStream& stream, std::uint32_t& next) {
  std::vector<Token> tokens(stream.flat().begin(), stream.flat().end());
  for (Token& t : tokens) {
    if (t.is_group()) t.origin = next++;
  }
  return TokenStream(std::move(tokens));
}

/// A group that keeps an origin is that input group unchanged: the shim
/// re-emits the original without looking at what the core wrote.
Outcome check_group_origins(const TokenStream& output, std::span<const Token* const> groups,
                            std::string_view what) {
  const auto flat = output.flat();
  for (std::size_t i = 0; i < flat.size(); ++i) {
    if (!flat[i].is_group() || flat[i].origin == kNoOrigin) continue;
    const auto label = std::string(what) + ": output group " + std::to_string(i) + " with origin " +
                       std::to_string(flat[i].origin);
    if (flat[i].origin >= groups.size()) return label + " names no input group";
    const Token* original = groups[flat[i].origin];
    if (auto failed = compare_exact(std::span(original, original->tree_size()),
                                    flat.subspan(i, flat[i].tree_size()), label,
                                    GroupOrigins::Compare)) {
      return failed;
    }
    // The comparison covered the groups inside, origins included; checking
    // them again would cost quadratic time on deep nesting.
    i += flat[i].size;
  }
  return std::nullopt;
}

/// A macro's output is what the compiler would get: it must survive the
/// bridge, read back as the same tokens from its printed form, and parse as
/// items that print back to it.
Outcome check_macro_output(const TokenStream& output, const SourceMap& map,
                                  std::uint32_t group_count, Edition edition, SpanId call_site,
                                  std::string_view what) {
  const auto sizes = flat::TableSizes{static_cast<std::uint32_t>(map.size()), 0, group_count};
  if (auto failed = check_output_codec(output, sizes, std::string(what) + " output")) {
    return failed;
  }

  const std::string printed = to_source(output.flat());
  Arena arena;
  SourceMap map2;
  const LexResult again = lex(printed, edition, arena, map2);
  if (again.error) {
    return std::string(what) + ": output does not lex: " + again.error->message + " in `" +
           printed + "`";
  }
  if (auto failed = compare_tokens(output.flat(), again.tokens.flat(), SpacingCheck::BeforePunct,
                                   std::string(what) + " output re-lexed from `" + printed + "`")) {
    return failed;
  }

  auto file = parse_file(output, call_site);
  if (!file) {
    return std::string(what) + ": output does not parse: " + file.error().message + " in `" +
           printed + "`";
  }
  return check_print_back(*file, output, std::string(what) + " output round trip");
}

/// Collects what `tfwrap_expand` hands to its sink.
void collect(void* ctx, const std::uint8_t* data, std::size_t len) {
  auto& out = *static_cast<std::vector<std::uint8_t>*>(ctx);
  out.insert(out.end(), data, data + len);
}

/// The compiler's path gives the same tokens as the direct call: every
/// identifier in lexed input is valid, so the bridge's identifier check must
/// find nothing to replace in what the core made of it.
using Body = TokenStream (*)(ExpandContext&, const TokenStream&, const TokenStream&);

/// One of the macros: its body, its bridge entry and its name for messages.
struct Macro {
  Body body;
  std::uint32_t entry;
  std::string_view name;
};

constexpr Macro kFeature{&unsafe_target_feature, TFWRAP_UNSAFE_TARGET_FEATURE,
                         "unsafe_target_feature"};
constexpr Macro kSpecialize{&unsafe_target_feature_specialize,
                            TFWRAP_UNSAFE_TARGET_FEATURE_SPECIALIZE,
                            "unsafe_target_feature_specialize"};
constexpr Macro kDispatch{&dispatch, TFWRAP_DISPATCH, "dispatch"};

/// The compiler's path, through a shim that sends one level at a time and
/// answers content requests (`shim`, possibly told to spoil an answer),
/// gives what the direct call gave: the same tokens and spans, and the same
/// input groups re-emitted, whatever was fetched. `direct_heads[origin]` is
/// the input group behind each origin of `direct`.
Outcome check_same_through_bridge(const Macro& macro, const TokenStream& args,
                                  const TokenStream& item, const TokenStream& all,
                                  FakeShim& shim, const TokenStream& direct,
                                  std::span<const Token* const> direct_heads,
                                  std::span<const Token* const> direct_idents,
                                  std::string_view what) {
  const FakeShim::Call call = shim.expand(macro.entry, args, item);
  if (shim.asked_twice()) return std::string(what) + ": a group's content was asked for twice";
  if (shim.faulted()) {
    if (call.code != TFWRAP_BAD_INPUT) {
      return std::string(what) + ": a spoilt content answer gave code " +
             std::to_string(call.code) + " instead of bad input";
    }
    return std::nullopt;
  }
  if (call.code != TFWRAP_OK) {
    return std::string(what) + ": tfwrap_expand returned " + std::to_string(call.code) + ": " +
           std::string(call.output.begin(), call.output.end());
  }
  const flat::TableSizes sizes{std::numeric_limits<std::uint32_t>::max() >> 2, 0,
                               shim.group_count(), shim.ident_count()};
  auto bridged = decode_output(call.output, sizes);
  if (!bridged) {
    return std::string(what) + ": bridge output does not decode: " + bridged.error().message;
  }
  std::vector<const Token*> shim_heads;
  for (std::uint32_t o = 0; o < shim.group_count(); ++o) shim_heads.push_back(shim.group(o));
  std::vector<const Token*> shim_idents;
  for (std::uint32_t o = 0; o < shim.ident_count(); ++o) shim_idents.push_back(shim.ident(o));
  std::vector<Token> want = with_origins_resolved(direct.flat(), all, direct_heads, direct_idents);
  // The output carries only the whole span of a group the core built: the
  // shim has no way to give its delimiters spans of their own.
  for (Token& t : want) {
    if (t.is_group() && t.origin == kNoOrigin) t.span = t.close_span = t.entire_span;
  }
  const std::vector<Token> got =
      with_origins_resolved(bridged->flat(), all, shim_heads, shim_idents);
  return compare_exact(want, got, std::string(what) + " through the bridge",
                       GroupOrigins::Compare);
}

/// The first `arg_trees` top-level trees are the arguments, the rest the item.
Outcome check_body(std::string_view source, Edition edition, std::size_t arg_trees,
                   const Macro& macro, Fault fault, std::uint32_t fault_at) {
  const std::string_view what = macro.name;
  Arena arena;
  SourceMap map;
  const LexResult lexed = lex(source, edition, arena, map);
  if (lexed.error) return std::nullopt;
  const TokenStream& all = lexed.tokens;
  const std::uint32_t split = all.first_trees(static_cast<std::uint32_t>(arg_trees)).flat_size();
  // Groups numbered as the shim numbers them: arguments first, then the item.
  std::uint32_t group_count = 0;
  const TokenStream args = with_group_origins(all.slice(0, split), group_count);
  const TokenStream item = with_group_origins(all.slice(split, all.flat_size()), group_count);
  std::vector<const Token*> groups;
  for (const TokenStream* input : {&args, &item}) {
    for (const Token& t : input->flat()) {
      if (t.is_group()) groups.push_back(&t);
    }
  }
  // The bridge's call site, so the direct call and the bridged one agree.
  const SpanId call_site = kBridgeCallSite;
  ExpandContext cx{arena, call_site};
  const TokenStream output = macro.body(cx, args, item);
  if (auto failed = check_macro_output(output, map, group_count, edition, call_site, what)) {
    return failed;
  }
  if (auto failed = check_span_origins(output, all, map.size(), call_site, what)) return failed;
  if (auto failed = check_group_origins(output, groups, what)) return failed;
  return check_bridge_agrees(macro.entry, all, split, static_cast<std::uint32_t>(map.size()),
                             fault, fault_at);
}

// ---------------------------------------------------------------- bridge

/// Answers every content request with an empty stream: an input buffer of
/// the table sizes behind `ctx` (those of the last buffer sent) and no record.
int empty_content(void* ctx, std::uint32_t, std::uint32_t, tfwrap_sink sink, void* sink_ctx) {
  const std::vector<std::uint8_t> empty =
      input_buffer(TokenStream(), *static_cast<const flat::TableSizes*>(ctx));
  sink(sink_ctx, empty.data(), empty.size());
  return 0;
}

/// Header: byte 0 bits 0-3 = top-level trees given as arguments, bit 4 =
/// which macro, bits 5-7 = identifier count; byte 1 = span count - 1; byte 2
/// = literal count; byte 3 = group count. The rest is a stream as an input
/// buffer holds it, one level deep. A buffer that decodes must survive being
/// written again, and its two halves must expand through the real entry
/// point, every group's content answered as empty.
Outcome run_flat(std::span<const std::uint8_t> data) {
  if (data.size() < 4) return std::nullopt;
  const std::uint32_t arg_trees = data[0] & 0x0f;
  const std::uint32_t which = (data[0] >> 4) & 1;
  const flat::TableSizes sizes{std::uint32_t{data[1]} + 1, data[2], data[3],
                               std::uint32_t{data[0]} >> 5};
  const auto bytes = data.subspan(4);

  auto decoded = flat::decode(bytes, sizes);
  if (!decoded) return std::nullopt;
  // A raw identifier may come as `i r#name` or as `r name`, so the check is
  // on the tokens, not the bytes.
  const std::vector<std::uint8_t> again = stream_buffer(*decoded);
  auto redecoded = flat::decode(again, sizes);
  if (!redecoded) return "flat: a decoded stream, written again, does not decode: " +
                         redecoded.error().message;
  if (auto failed = compare_exact(decoded->flat(), redecoded->flat(), "flat: written again",
                                  GroupOrigins::Compare)) {
    return failed;
  }

  const TokenStream& all = *decoded;
  const std::uint32_t split = std::min<std::uint32_t>(arg_trees, all.flat_size());
  const TokenStream args_part = all.slice(0, split);
  const TokenStream item_part = all.slice(split, all.flat_size());
  // As the shim numbers them, the item's groups follow the arguments': the
  // arguments' buffer claims the groups below the item's first.
  std::uint32_t first_item_group = sizes.group_count;
  for (const Token& t : item_part.flat()) {
    if (t.is_group()) first_item_group = std::min(first_item_group, t.origin);
  }
  const bool numbered_as_sent = std::all_of(
      args_part.flat().begin(), args_part.flat().end(),
      [&](const Token& t) { return !t.is_group() || t.origin < first_item_group; });
  flat::TableSizes args_sizes = sizes;
  args_sizes.group_count = first_item_group;
  const std::vector<std::uint8_t> args = input_buffer(args_part, args_sizes);
  const std::vector<std::uint8_t> item = input_buffer(item_part, sizes);

  std::vector<std::uint8_t> out;
  flat::TableSizes answer_sizes = sizes;
  const int rc = tfwrap_expand(which, RustcVersion::kNewest, args.data(), args.size(), item.data(),
                               item.size(), &empty_content, &answer_sizes, &collect, &out);
  if (!numbered_as_sent) {
    if (rc == TFWRAP_BAD_INPUT) return std::nullopt;
    return "flat: arguments with groups numbered after the item's gave code " +
           std::to_string(rc) + " instead of bad input";
  }
  if (rc != TFWRAP_OK) {
    return "flat: tfwrap_expand returned " + std::to_string(rc) + ": " +
           std::string(out.begin(), out.end());
  }
  if (auto output = decode_output(out, sizes); !output) {
    return "flat: expansion output does not decode: " + output.error().message;
  }
  return std::nullopt;
}

}  // namespace

Outcome check_bridge_agrees(std::uint32_t which, const TokenStream& lexed, std::uint32_t split,
                            std::uint32_t span_count, Fault fault, std::uint32_t fault_at) {
  const Macro& macro = which == kSpecialize.entry ? kSpecialize
                      : which == kDispatch.entry ? kDispatch
                                                 : kFeature;
  // Each `$ crate` becomes the compiler's `$crate`, an identifier with an
  // origin (its index in `all`), which must go back by origin.
  const TokenStream args_part = with_compiler_idents(lexed.slice(0, split));
  const TokenStream item_part = with_compiler_idents(lexed.slice(split, lexed.flat_size()),
                                                     args_part.flat_size());
  std::vector<Token> joined(args_part.flat().begin(), args_part.flat().end());
  joined.insert(joined.end(), item_part.flat().begin(), item_part.flat().end());
  split = args_part.flat_size();
  const TokenStream all(std::move(joined));
  // The direct call numbers groups as a shim sending everything would:
  // depth first, the arguments and then the item, so `heads[origin]` is
  // the origin-th group head of `all`.
  std::uint32_t group_count = 0;
  const TokenStream args = with_group_origins(all.slice(0, split), group_count);
  const TokenStream item = with_group_origins(all.slice(split, all.flat_size()), group_count);
  std::vector<const Token*> heads;
  std::vector<const Token*> idents;
  for (const Token& t : all.flat()) {
    if (t.is_group()) heads.push_back(&t);
    idents.push_back(&t);  // an identifier's origin is its index
  }
  Arena arena;
  ExpandContext cx{arena, kBridgeCallSite};
  const TokenStream direct = macro.body(cx, args, item);
  FakeShim shim(span_count, fault, fault_at);
  return check_same_through_bridge(macro, all.slice(0, split), all.slice(split, all.flat_size()),
                                   all, shim, direct, heads, idents, macro.name);
}

// ---------------------------------------------------------------- dispatch

Outcome run_one(std::span<const std::uint8_t> data) {
  if (data.empty()) return std::nullopt;
  const unsigned mode = data[0] & 7;
  const auto edition = static_cast<Edition>((data[0] >> 3) & 3);
  const auto rest = data.subspan(1);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  switch (mode) {
    case 0:
      for (const Edition e : {Edition::E2015, Edition::E2018, Edition::E2021, Edition::E2024}) {
        if (auto failed = check_lex(text, e)) return failed;
      }
      return std::nullopt;
    case 1:
    case 6:
      return run_flat(rest);
    case 2:
    case 7:
    case 3:
    case 5: {
      if (text.empty()) return std::nullopt;
      const auto control = static_cast<unsigned char>(text[0]);
      const std::size_t arg_trees = control % 16;
      const auto fault = (control & 0x80) != 0 ? static_cast<Fault>(1 + ((control >> 4) & 7))
                                                : Fault::None;
      const Macro& macro = mode == 3 ? kSpecialize : mode == 5 ? kDispatch : kFeature;
      return check_body(text.substr(1), edition, arg_trees, macro, fault, 0);
    }
    default: {
      Arena arena;
      SourceMap map;
      const LexResult lexed = lex(text, edition, arena, map);
      if (lexed.error) return std::nullopt;
      return check_round_trip(lexed.tokens, map.add({}));
    }
  }
}

}  // namespace tfwrap::fuzz
