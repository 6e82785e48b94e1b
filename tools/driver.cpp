#include "driver.hpp"

#include <string>
#include <type_traits>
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

// An item and an associated item are expanded by one algorithm; these
// overloads are where the two differ.

Attributes* attrs_of(Item& item) { return item_attrs(item); }

Attributes* attrs_of(ImplMember& member) {
  if (ImplFn* fn = member.as_fn()) return &fn->attrs;
  if (ImplOther* other = member.as_other()) return &other->attrs;
  return nullptr;
}

const TokenStream* raw_tokens(const Item& item) {
  const RawItem* raw = item.as_raw();
  return raw != nullptr ? &raw->tokens : nullptr;
}

const TokenStream* raw_tokens(const ImplMember& member) {
  const ImplRaw* raw = member.as_raw();
  return raw != nullptr ? &raw->tokens : nullptr;
}

Item raw_node(std::type_identity<Item>, const TokenStream& tokens) {
  return Item{RawItem{.tokens = tokens, .fragment = {}}};
}

ImplMember raw_node(std::type_identity<ImplMember>, const TokenStream& tokens) {
  return ImplRaw{.tokens = tokens, .fragment = {}};
}

/// A macro's output parsed back as items, or nullopt when it is no sequence
/// of items (it is then kept as raw tokens and expanded no further).
std::optional<std::vector<Item>> reparse(std::type_identity<Item>, const TokenStream& output,
                                         SpanId call_site) {
  auto file = parse_file(output, call_site);
  if (!file || !file->attrs.empty()) return std::nullopt;
  return std::move(file->items);
}

/// The same for an output that replaces an associated item.
std::optional<std::vector<ImplMember>> reparse(std::type_identity<ImplMember>,
                                               const TokenStream& output, SpanId call_site) {
  auto members = parse_impl_members(output, call_site);
  if (!members) return std::nullopt;
  return std::move(members).value();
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
  file.items = expand_all(std::move(file.items), 0);
  return file_lines(arena_, file);
}

TokenStream Expander::call_macro(const MacroCall& call, const TokenStream& item, int depth) {
  if (depth >= kDepthLimit) {
    return error_tokens(arena_, call.call_site,
                        "recursion limit reached while expanding `#[" +
                            std::string(macro_name(call.kind)) + "]`");
  }
  return run_macro(call, arena_, item, rustc_);
}

template <class Node>
std::vector<Node> Expander::expand_all(std::vector<Node> nodes, int depth) {
  std::vector<Node> out;
  out.reserve(nodes.size());
  for (Node& node : nodes) expand_one(std::move(node), depth, out);
  return out;
}

template <class Node>
void Expander::expand_one(Node node, int depth, std::vector<Node>& out) {
  const TokenStream* raw_input = raw_tokens(node);
  RawWithAttrs raw = raw_input != nullptr ? split_raw(*raw_input) : RawWithAttrs{};
  Attributes* attrs = raw_input != nullptr ? &raw.attrs : attrs_of(node);
  const auto invocation = attrs != nullptr ? find_invocation(*attrs) : std::nullopt;
  if (!invocation) {
    expand_inside(node, depth + 1);
    out.push_back(std::move(node));
    return;
  }
  const MacroCall call = take_invocation(*invocation, *attrs, map_);
  const TokenStream input = raw_input != nullptr ? join_raw(arena_, raw) : tokens_of(arena_, node);
  const TokenStream output = call_macro(call, input, depth);
  // Attributes left in the output are expanded in turn.
  if (auto reparsed = reparse(std::type_identity<Node>{}, output, call.call_site)) {
    for (Node& next : expand_all(std::move(*reparsed), depth + 1)) out.push_back(std::move(next));
  } else {
    out.push_back(raw_node(std::type_identity<Node>{}, output));
  }
}

void Expander::expand_inside(Item& item, int depth) {
  if (ModItem* mod = item.as_mod()) {
    mod->items = expand_all(std::move(mod->items), depth);
  } else if (ImplItem* impl = item.as_impl()) {
    impl->items = expand_all(std::move(impl->items), depth);
  }
}

void Expander::expand_inside(ImplMember& /*member*/, int /*depth*/) {}

}  // namespace tfwrap::cli
