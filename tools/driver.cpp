#include "driver.hpp"

#include <string>
#include <utility>

#include "invocation.hpp"
#include "syntax/builder.hpp"
#include "syntax/parse.hpp"
#include "syntax/print.hpp"

namespace tfwrap::cli {

namespace {

// The depth counts the modules and `impl` blocks entered plus the rounds of
// expansion. The parser already bounds how deep modules nest, so this leaves
// at least kMaxExpansionDepth rounds wherever an attribute sits.
constexpr int kDepthLimit = kMaxNestingDepth + kMaxExpansionDepth;

template <class Node>
TokenStream tokens_of(Arena& arena, const Node& node) {
  TokenBuilder out(arena, SpanId{});
  print(out, node);
  return std::move(out).finish();
}

Attributes* member_attrs(ImplMember& member) {
  if (auto* fn = std::get_if<ImplFn>(&member)) return &fn->attrs;
  if (auto* other = std::get_if<ImplOther>(&member)) return &other->attrs;
  return nullptr;
}

/// A macro's output parsed back as items, or nullopt when it is no sequence
/// of items (it is then kept as raw tokens and expanded no further).
std::optional<std::vector<Item>> reparse_items(const TokenStream& output, SpanId call_site) {
  auto file = parse_file(output, call_site);
  if (!file || !file->attrs.empty()) return std::nullopt;
  return std::move(file->items);
}

/// The same for an output that replaces an associated item: parsed as the
/// body of an `impl` block.
std::optional<std::vector<ImplMember>> reparse_members(Arena& arena, const TokenStream& output,
                                                       SpanId call_site) {
  TokenBuilder wrapper(arena, call_site);
  wrapper.ident("impl").ident("Self").group(Delimiter::Brace, [&] { wrapper.append(output); });
  auto item = parse_item(std::move(wrapper).finish(), call_site);
  if (!item) return std::nullopt;
  auto* impl = std::get_if<ImplItem>(&item->node);
  if (impl == nullptr || !impl->attrs.empty()) return std::nullopt;
  return std::move(impl->items);
}

/// A raw-token item seen as its leading outer attributes and the tokens
/// after them, so that an invocation written on it is found as on any item.
struct RawWithAttrs {
  Attributes attrs;
  TokenStream rest;
};

RawWithAttrs split_raw(const TokenStream& tokens) {
  ParseInput in(tokens, SpanId{});
  auto attrs = parse_outer_attributes(in);
  if (!attrs) return {{}, tokens};
  return {std::move(attrs).value(), in.take_rest()};
}

TokenStream join_raw(Arena& arena, const RawWithAttrs& raw) {
  TokenBuilder out(arena, SpanId{});
  for (const Attribute& attr : raw.attrs) print(out, attr);
  out.append(raw.rest);
  return std::move(out).finish();
}

}  // namespace

std::vector<TokenStream> file_lines(Arena& arena, const File& file) {
  std::vector<TokenStream> lines;
  lines.reserve(file.attrs.size() + file.items.size());
  for (const Attribute& attr : file.attrs) lines.push_back(tokens_of(arena, attr));
  for (const Item& item : file.items) lines.push_back(tokens_of(arena, item));
  return lines;
}

std::vector<TokenStream> Expander::expand_file(File file) {
  file.items = expand_items(std::move(file.items), 0);
  return file_lines(arena_, file);
}

TokenStream Expander::call_macro(const MacroCall& call, const TokenStream& item, int depth) {
  if (depth >= kDepthLimit) {
    return error_tokens(arena_, call.call_site,
                        "recursion limit reached while expanding `#[" +
                            std::string(macro_name(call.kind)) + "]`");
  }
  return run_macro(call, arena_, item);
}

std::vector<Item> Expander::expand_items(std::vector<Item> items, int depth) {
  std::vector<Item> out;
  out.reserve(items.size());
  for (Item& item : items) expand_item(std::move(item), depth, out);
  return out;
}

void Expander::expand_item(Item item, int depth, std::vector<Item>& out) {
  const auto* raw_item = std::get_if<RawItem>(&item.node);
  RawWithAttrs raw = raw_item != nullptr ? split_raw(raw_item->tokens) : RawWithAttrs{};
  Attributes* attrs = raw_item != nullptr ? &raw.attrs : item_attrs(item);
  const auto invocation = attrs != nullptr ? find_invocation(*attrs) : std::nullopt;
  if (invocation) {
    const MacroCall call = take_invocation(*invocation, *attrs, map_);
    const TokenStream input = raw_item != nullptr ? join_raw(arena_, raw) : tokens_of(arena_, item);
    const TokenStream output = call_macro(call, input, depth);
    // Attributes left in the output are expanded in turn.
    if (auto reparsed = reparse_items(output, call.call_site)) {
      for (Item& next : expand_items(std::move(*reparsed), depth + 1)) out.push_back(std::move(next));
    } else {
      out.push_back(Item{RawItem{output}});
    }
    return;
  }
  if (auto* mod = std::get_if<ModItem>(&item.node)) {
    mod->items = expand_items(std::move(mod->items), depth + 1);
  } else if (auto* impl = std::get_if<ImplItem>(&item.node)) {
    impl->items = expand_members(std::move(impl->items), depth + 1);
  }
  out.push_back(std::move(item));
}

std::vector<ImplMember> Expander::expand_members(std::vector<ImplMember> members, int depth) {
  std::vector<ImplMember> out;
  out.reserve(members.size());
  for (ImplMember& member : members) expand_member(std::move(member), depth, out);
  return out;
}

void Expander::expand_member(ImplMember member, int depth, std::vector<ImplMember>& out) {
  const auto* raw_member = std::get_if<ImplRaw>(&member);
  RawWithAttrs raw = raw_member != nullptr ? split_raw(raw_member->tokens) : RawWithAttrs{};
  Attributes* attrs = raw_member != nullptr ? &raw.attrs : member_attrs(member);
  const auto invocation = attrs != nullptr ? find_invocation(*attrs) : std::nullopt;
  if (!invocation) {
    out.push_back(std::move(member));
    return;
  }
  const MacroCall call = take_invocation(*invocation, *attrs, map_);
  const TokenStream input = raw_member != nullptr ? join_raw(arena_, raw) : tokens_of(arena_, member);
  const TokenStream output = call_macro(call, input, depth);
  if (auto reparsed = reparse_members(arena_, output, call.call_site)) {
    for (ImplMember& next : expand_members(std::move(*reparsed), depth + 1)) {
      out.push_back(std::move(next));
    }
  } else {
    out.push_back(ImplRaw{output});
  }
}

}  // namespace tfwrap::cli
