/*
 * Sends token streams to the core one level at a time and serves the content requests that come
 * back. `input` does the numbering: a group's or identifier's origin is its position in `groups_`
 * or `idents_` at the moment it is sent. `expand` and `receive` send the top level, the core calls
 * back through `content`, and `answer` looks the group up by origin and passes its content through
 * `input` again, so deeper groups get numbers only once requested. The tables are not reset
 * between calls, so numbering runs on for the life of a shim. The two free functions prepare
 * streams containing `$crate` and rewrite origins so that differently numbered outputs can be
 * compared.
 */
#include "fake_shim.hpp"

#include <string>
#include <utility>

#include "bridge/ffi.hpp"
#include "bridge/flat.hpp"
#include "rustc_version.hpp"
#include "syntax/walk.hpp"
#include "test_codec.hpp"

namespace tfwrap::fuzz {

namespace {

// Low byte first, whatever the host's byte order: 0x0102 is appended as 02 01 00 00.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void collect(void* ctx, const std::uint8_t* data, std::size_t len) {
  auto& out = *static_cast<std::vector<std::uint8_t>*>(ctx);
  out.insert(out.end(), data, data + len);
}

}  // namespace

std::vector<std::uint8_t> FakeShim::input(const TokenStream& stream, std::uint32_t max_trees) {
  // The top-level trees, each group replaced by its lazy head.
  std::vector<Token> level;
  const auto flat = stream.first_trees(max_trees).flat();
  for (TreeIterator it(flat.data(), flat.data() + flat.size()); !it.done(); it.next()) {
    Token tok = *it;
    if (tok.is_ident() && tok.origin != kNoOrigin) {
      // The number is taken before the push, so it equals the index the pointer lands on; swapping
      // the two lines would shift every origin by one.
      tok.origin = ident_count();
      idents_.push_back(it.get());
    }
    if (tok.is_group()) {
      tok.origin = static_cast<std::uint32_t>(groups_.size());
      tok.lazy = true;
      // The content is not part of this buffer, so the head must claim no entries; it is kept in
      // `groups_` for a later request.
      tok.size = 0;
      groups_.push_back({it.get(), stream.group_content(stream.index_of(it.get()))});
    }
    level.push_back(tok);
  }
  // The counts are read after the loop, so the header covers the numbers just given out as well as
  // those of earlier buffers.
  return input_buffer(TokenStream(std::move(level)),
                      {span_count_, literal_count_, group_count(), ident_count()});
}

FakeShim::Received FakeShim::receive(const TokenStream& stream) {
  // Moving a vector keeps its bytes where they are, so the views into
  // `bytes` stay valid in the result.
  std::vector<std::uint8_t> bytes = input(stream);
  auto requests = std::make_unique<GroupRequests>(&FakeShim::content, this);
  auto top = requests->input(bytes);
  if (!top) return {std::move(bytes), std::move(requests), std::move(top)};
  // `loaded` returns a plain stream even if a request went wrong on the way, so the failure has to
  // be read from `requests` afterwards.
  TokenStream loaded = top->loaded();
  if (const auto& failed = requests->failure()) {
    return {std::move(bytes), std::move(requests), *failed};
  }
  return {std::move(bytes), std::move(requests), std::move(loaded)};
}

int FakeShim::content(void* ctx, std::uint32_t origin, std::uint32_t max_trees, tfwrap_sink sink,
                      void* sink_ctx) {
  return static_cast<FakeShim*>(ctx)->answer(origin, max_trees, sink, sink_ctx);
}

int FakeShim::answer(std::uint32_t origin, std::uint32_t max_trees, tfwrap_sink sink,
                     void* sink_ctx) {
  if (max_trees == TFWRAP_ITEM_TEXT) return answer_item_text(sink, sink_ctx);
  if (origin >= groups_.size()) return 1;
  // Asking for the first trees and then for everything is allowed; the same request again, or
  // first trees after the whole, counts as a repeat. The entry is set only after this test, or
  // each request would look like its own repeat.
  if (answered_[{origin, max_trees}] || (max_trees != TFWRAP_ALL_TREES && asked(origin))) {
    asked_twice_ = true;
  }
  answered_[{origin, max_trees}] = true;
  // Compared before the increment, so `fault_at_` 0 means the first answer. A request for the
  // item's text also takes a number, but returns earlier and is not spoilt.
  const bool spoil = fault_ != Fault::None && requests_ == fault_at_;
  ++requests_;
  if (spoil && fault_ == Fault::Refuse) {
    faulted_ = true;
    return 1;
  }
  // A copy: sending it numbers more groups, which may move `groups_`.
  const TokenStream content = groups_[origin].content;
  std::vector<std::uint8_t> bytes = input(content, max_trees);
  if (spoil) {
    // The header is 16 bytes and the record count 4; records follow.
    constexpr std::size_t kCount = 16;
    constexpr std::size_t kFirstRecord = kCount + 4;
    switch (fault_) {
      case Fault::Truncate:
        bytes.pop_back();
        break;
      case Fault::BadTag:
        if (bytes.size() > kFirstRecord) {
          bytes[kFirstRecord] = 0xFF;
        } else {
          bytes[kCount] = 1;  // an empty answer claims a record it lacks
        }
        break;
      case Fault::ShrinkTables:
        bytes[0] = 0;  // span_count well below what was sent before
        bytes[1] = bytes[2] = bytes[3] = 0;
        break;
      case Fault::Trailing:
        bytes.push_back(0);
        break;
      case Fault::BadOrigin:
      case Fault::FullGroup:
      case Fault::StaleOrigin: {
        // Appends one more group record: lazy, or a full group as a stream
        // of whole trees would have it (its size and byte length after the
        // origin, then its content), which no input buffer holds.
        const std::uint32_t count = static_cast<std::uint32_t>(bytes[kCount]) |
                                    static_cast<std::uint32_t>(bytes[kCount + 1]) << 8 |
                                    static_cast<std::uint32_t>(bytes[kCount + 2]) << 16 |
                                    static_cast<std::uint32_t>(bytes[kCount + 3]) << 24;
        const std::uint32_t next = count + 1;
        // The count is rebuilt as a whole number so that a carry crosses bytes: FF 00 00 00
        // becomes 00 01 00 00.
        for (int i = 0; i < 4; ++i) {
          bytes[kCount + i] = static_cast<std::uint8_t>(next >> (8 * i));
        }
        const bool full = fault_ == Fault::FullGroup;
        bytes.push_back(full ? '(' : static_cast<std::uint8_t>(flat::Tag::LazyParen));
        for (int i = 0; i < 3; ++i) put_u32(bytes, 0);  // spans: the call site
        // `input` has already numbered this answer's groups, so `group_count()` matches the
        // header's table. With 5 groups the valid origins are 0 to 4 and the bad one is 12; the
        // stale one is in range but was sent before.
        put_u32(bytes, fault_ == Fault::BadOrigin     ? group_count() + 7
                       : fault_ == Fault::StaleOrigin ? origin
                                                      : group_count());
        if (full) {
          put_u32(bytes, 1);  // one record of content: `,`
          // The byte length of that record: tag, character and four zero bytes make 6. It must
          // change together with the bytes inserted below.
          put_u32(bytes, 6);
          bytes.insert(bytes.end(), {'p', ',', 0, 0, 0, 0});
        }
        break;
      }
      case Fault::None:
      case Fault::Refuse:
        break;
    }
    faulted_ = true;
  }
  // `bytes` is freed on return, so a sink has to copy what it needs during the call, as `collect`
  // does.
  sink(sink_ctx, bytes.data(), bytes.size());
  return 0;
}

// Refuses until `expand` has set `item_`.
int FakeShim::answer_item_text(tfwrap_sink sink, void* sink_ctx) {
  if (!item_) return 1;
  // The tokens with a space between each two: the words are what the core
  // reads of it, as of the compiler's printed text.
  struct Printer {
    std::string text;
    void open(const Token& head) { text += open_char(head.delimiter), text += ' '; }
    void close(const Token& head) { text += close_char(head.delimiter), text += ' '; }
    void token(const Token& t) {
      if (t.is_ident() && t.raw) text += "r#";
      if (t.kind == TokenKind::Punct) {
        text += t.punct;
      } else {
        text += t.text;
      }
      text += ' ';
    }
  };
  Printer printer;
  walk(item_->flat(), printer);
  ++requests_;
  sink(sink_ctx, reinterpret_cast<const std::uint8_t*>(printer.text.data()), printer.text.size());
  return 0;
}

FakeShim::Call FakeShim::expand(std::uint32_t which, const TokenStream& args,
                                const TokenStream& item) {
  // Loaded because the printer walks the flat run, where a lazy group is a head without content
  // and its tokens would be left out of the text.
  item_ = item.loaded();
  // The arguments must be numbered before the item. With 2 groups at the top level of the
  // arguments and 3 in the item, a fresh shim gives them 0 to 1 and 2 to 4, and the two headers
  // claim 2 and 5 groups.
  const std::vector<std::uint8_t> a = input(args);
  const std::vector<std::uint8_t> i = input(item);
  Call call;
  call.code = tfwrap_expand(which, RustcVersion::kNewest, a.data(), a.size(), i.data(), i.size(), &FakeShim::content,
                            this, &collect, &call.output);
  return call;
}

std::vector<Token> with_origins_resolved(std::span<const Token> output, const TokenStream& all,
                                         std::span<const Token* const> heads,
                                         std::span<const Token* const> idents) {
  struct Resolver {
    const Token* whole;  // the first entry of `all`
    std::uint32_t whole_size;
    std::span<const Token* const> heads;
    std::span<const Token* const> idents;
    std::vector<Token> out;
    std::vector<std::size_t> open;  // copied heads whose size is still to come

    [[nodiscard]] const Token* original(const Token& head) const {
      return head.origin < heads.size() ? heads[head.origin] : nullptr;
    }
    // Pointer subtraction, so `head` must point into the entries of `all` itself, directly or
    // through a slice sharing them; a pointer into a copy gives no meaningful index.
    [[nodiscard]] std::uint32_t index_of(const Token* head) const {
      return static_cast<std::uint32_t>(head - whole);
    }
    WalkStep open_group(const Token& head) {
      const Token* from = original(head);
      if (head.lazy && from != nullptr) {
        // The input group whole, each group in it numbered by its place.
        for (std::uint32_t k = 0; k < from->tree_size(); ++k) {
          Token t = from[k];
          if (t.is_group()) t.origin = index_of(&from[k]);
          out.push_back(t);
        }
        return WalkStep::SkipContent;
      }
      Token t = head;
      if (from != nullptr) t.origin = index_of(from);
      t.lazy = false;
      out.push_back(t);
      open.push_back(out.size() - 1);
      return WalkStep::Continue;
    }
    void token(Token tok) {
      if (tok.is_ident() && tok.origin != kNoOrigin) {
        // `whole_size` is one past the last index, so an unknown origin cannot be mistaken for a
        // real identifier.
        tok.origin = tok.origin < idents.size() ? index_of(idents[tok.origin]) : whole_size;
      }
      out.push_back(tok);
    }
    void close_group(const Token& head) {
      // The walk calls `close` even after `SkipContent`. This test must mirror the one in
      // `open_group`, or the pop would take the entry of an enclosing group.
      if (head.lazy && original(head) != nullptr) return;
      // Sizes are recounted because a lazy head may have grown into a whole tree: a new group
      // holding one lazy head with 4 content entries goes from size 1 to 5.
      out[open.back()].size = static_cast<std::uint32_t>(out.size() - open.back() - 1);
      open.pop_back();
    }
  };
  // `walk` looks for callbacks named `open`, `token` and `close`, and in `Resolver` the name
  // `open` is already the stack, hence this adapter.
  struct Visitor {
    Resolver& r;
    WalkStep open(const Token& head) { return r.open_group(head); }
    void close(const Token& head) { r.close_group(head); }
    void token(const Token& tok) { r.token(tok); }
  };
  Resolver resolver{all.flat().data(), static_cast<std::uint32_t>(all.flat_size()), heads, idents,
                    {}, {}};
  walk(output, Visitor{resolver});
  return std::move(resolver.out);
}

TokenStream with_compiler_idents(const TokenStream& stream, std::uint32_t origin_base) {
  const auto flat = stream.flat();
  std::vector<Token> out;
  out.reserve(flat.size());
  std::vector<std::size_t> open;  // heads in `out` whose content is still being copied
  std::vector<const Token*> ends;  // where each open group's content ends in `flat`
  for (std::size_t i = 0; i < flat.size(); ++i) {
    // A loop, since several nested groups can end at the same entry. They are closed before that
    // entry is copied, so it is not counted in their sizes.
    for (; !ends.empty() && ends.back() == &flat[i]; ends.pop_back(), open.pop_back()) {
      out[open.back()].size = static_cast<std::uint32_t>(out.size() - open.back() - 1);
    }
    Token tok = flat[i];
    // In `(a $) crate` the `$` ends its group, so the two stay apart. Merging them would skip the
    // entry where the group ends, and the equality test above would miss it.
    const bool in_level = ends.empty() || &flat[i + 1] < ends.back();
    if (tok.is_punct('$') && i + 1 < flat.size() && in_level && flat[i + 1].is_keyword("crate")) {
      tok = renamed(tok, "$crate");
      // `out.size()` is the index this token is about to get: with base 10 and 3 entries copied,
      // the origin is 13. Passing the length of a preceding stream as base makes origins indexes
      // into the two joined.
      tok.origin = origin_base + static_cast<std::uint32_t>(out.size());
      ++i;
    }
    out.push_back(tok);
    if (tok.is_group()) {
      open.push_back(out.size() - 1);
      ends.push_back(&flat[i] + 1 + tok.size);
    }
  }
  // Groups that run to the end of the stream have no following entry to close them in the loop. A
  // merged pair counts once, so `($ crate)` shrinks from size 2 to 1.
  for (; !open.empty(); open.pop_back()) {
    out[open.back()].size = static_cast<std::uint32_t>(out.size() - open.back() - 1);
  }
  return TokenStream(std::move(out));
}

}  // namespace tfwrap::fuzz
