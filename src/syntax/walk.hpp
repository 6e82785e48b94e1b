// One walk over flat token trees, in source order, at any depth.
//
// The flat layout lets one loop reach every nested token: a group head is
// followed by its `size` content entries. The walk keeps the heads of the
// open groups on an explicit stack, never on the call stack, so nesting a
// hundred thousand groups deep costs memory for the stack and nothing more.
//
// A visitor has any of three members (a missing one is not called):
//   open(const Token& head)   a group begins; its content follows
//   token(const Token& tok)   an identifier, a punctuation or a literal
//   close(const Token& head)  the group opened by `head` ends
// Each may take, as a second argument, the level it stands in: the content
// of the enclosing group, or the whole walked span at the top level. The
// level holds the trees around it (`next_tree` gives the one after).
//
// Each may return `WalkStep` instead of void: `Stop` ends the walk at once
// (no further callbacks, the open groups get no `close`); from `open`,
// `SkipContent` leaves the group's content out and goes on with its `close`.
//
// Two walks: over a flat run (`std::span`), where a lazy group is a head with
// no content, inline for the loops that see every token of an output; and
// over a `TokenStream`, where a lazy group's content is fetched from the
// stream's source and walked where it stands, its tokens those the parser
// saw (`StreamCursor`, out of line).
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "syntax/stream.hpp"
#include "syntax/token.hpp"

namespace tfwrap {

/// What a visitor callback tells the walk.
enum class WalkStep : std::uint8_t { Continue, SkipContent, Stop };

/// The tree after `tree` in `level` (the level `tree` stands in), or nullptr.
[[nodiscard]] inline const Token* next_tree(std::span<const Token> level, const Token& tree) {
  const auto after = static_cast<std::size_t>(&tree - level.data()) + tree.tree_size();
  return after < level.size() ? &level[after] : nullptr;
}

namespace walk_detail {

// A callback's result as a step: a void callback always goes on.
template <class F>
WalkStep step_of(F&& f) {
  if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
    f();
    return WalkStep::Continue;
  } else {
    return f();
  }
}

template <class V>
WalkStep on_open(V& v, const Token& t, std::span<const Token> level) {
  if constexpr (requires { v.open(t, level); }) return step_of([&] { return v.open(t, level); });
  else if constexpr (requires { v.open(t); }) return step_of([&] { return v.open(t); });
  else return WalkStep::Continue;
}

template <class V>
WalkStep on_token(V& v, const Token& t, std::span<const Token> level) {
  if constexpr (requires { v.token(t, level); }) return step_of([&] { return v.token(t, level); });
  else if constexpr (requires { v.token(t); }) return step_of([&] { return v.token(t); });
  else return WalkStep::Continue;
}

template <class V>
WalkStep on_close(V& v, const Token& t, std::span<const Token> level) {
  if constexpr (requires { v.close(t, level); }) return step_of([&] { return v.close(t, level); });
  else if constexpr (requires { v.close(t); }) return step_of([&] { return v.close(t); });
  else return WalkStep::Continue;
}

}  // namespace walk_detail

/// Walks the trees of `flat` in source order: `open` at a group head, then
/// its content, then `close`; `token` at every other entry. Returns `Stop`
/// when a callback stopped the walk, `Continue` when it ran to the end.
///
/// A group whose `size` runs past its enclosing level is taken to end with
/// that level, so no callback ever sees an entry outside `flat`; streams the
/// core makes are never like that, and the codec rejects them.
template <class Visitor>
WalkStep walk(std::span<const Token> flat, Visitor&& visitor) {
  using walk_detail::on_close;
  using walk_detail::on_open;
  using walk_detail::on_token;
  // An open group: its head's index and where its content ends.
  struct Open {
    std::size_t head;
    std::size_t end;
  };
  std::vector<Open> open;
  const auto level = [&] {
    if (open.empty()) return flat;
    return flat.subspan(open.back().head + 1, open.back().end - open.back().head - 1);
  };
  std::size_t i = 0;
  while (true) {
    while (!open.empty() && open.back().end <= i) {
      const Token& head = flat[open.back().head];
      open.pop_back();
      if (on_close(visitor, head, level()) == WalkStep::Stop) return WalkStep::Stop;
    }
    if (i >= flat.size()) return WalkStep::Continue;
    const Token& tok = flat[i];
    if (!tok.is_group()) {
      if (on_token(visitor, tok, level()) == WalkStep::Stop) return WalkStep::Stop;
      ++i;
      continue;
    }
    const std::size_t level_end = open.empty() ? flat.size() : open.back().end;
    const std::size_t content_end = i + 1 + tok.size;
    const std::size_t end = content_end < level_end ? content_end : level_end;
    switch (on_open(visitor, tok, level())) {
      case WalkStep::Stop:
        return WalkStep::Stop;
      case WalkStep::SkipContent:
        if (on_close(visitor, tok, level()) == WalkStep::Stop) {
          return WalkStep::Stop;
        }
        i = end;
        break;
      case WalkStep::Continue:
        // Groups nest a few levels deep: one allocation for them all.
        if (open.capacity() == 0) open.reserve(16);
        open.push_back({i, end});
        ++i;
        break;
    }
  }
}

/// The walk over a stream that follows lazy groups into their content, as a
/// cursor: one event at a time, frames on an explicit stack (a lazy group's
/// content is a stream of its own), so any depth costs memory only.
class StreamCursor {
 public:
  enum class Kind : std::uint8_t { Open, Token, Close, End };
  struct Event {
    Kind kind;
    const Token* tok;
    std::span<const Token> level;
  };

  explicit StreamCursor(const TokenStream& stream);
  /// The next event; after an `Open`, the group's content follows unless
  /// `skip_content()` is called first.
  [[nodiscard]] Event next();
  void skip_content() { skip_ = true; }

 private:
  struct Frame {
    TokenStream stream;
    /// The first entry of `open_` that is this frame's.
    std::size_t open_base;
    /// The lazy head whose content this is, and where its stream goes on.
    const Token* head;
    std::size_t resume;
  };
  struct Open {
    std::size_t head;
    std::size_t end;
  };
  [[nodiscard]] std::span<const Token> level() const;
  /// Where the content of the group whose head is at `at` ends: a group
  /// whose size runs past its level ends with the level.
  [[nodiscard]] std::size_t group_end(std::size_t at, const Token& head) const;
  void enter();

  std::vector<Frame> frames_;
  std::vector<Open> open_;
  std::size_t i_ = 0;
  const Token* pending_ = nullptr;
  bool skip_ = false;
};

/// Walks `stream` as `walk` walks a flat run, but a lazy group's content,
/// fetched from the stream's source, is walked where the group stands; the
/// `level` a callback gets is then that content (or the enclosing group's
/// content inside it).
template <class Visitor>
WalkStep walk(const TokenStream& stream, Visitor&& visitor) {
  using walk_detail::on_close;
  using walk_detail::on_open;
  using walk_detail::on_token;
  StreamCursor cursor(stream);
  while (true) {
    const StreamCursor::Event e = cursor.next();
    WalkStep step = WalkStep::Continue;
    switch (e.kind) {
      case StreamCursor::Kind::End: return WalkStep::Continue;
      case StreamCursor::Kind::Token: step = on_token(visitor, *e.tok, e.level); break;
      case StreamCursor::Kind::Close: step = on_close(visitor, *e.tok, e.level); break;
      case StreamCursor::Kind::Open:
        step = on_open(visitor, *e.tok, e.level);
        if (step == WalkStep::SkipContent) cursor.skip_content();
        break;
    }
    if (step == WalkStep::Stop) return WalkStep::Stop;
  }
}

}  // namespace tfwrap
