/*
 * Walks a token tree depth first without recursion, handing out one Open, Token, Close or End
 * event per call. Groups stored in the flat array are tracked as index ranges in `open_`, while a
 * lazy group's content becomes a new frame. An Open leaves its group pending, so the next call
 * either enters it or, if `skip_` is set, jumps to its Close.
 */
#include "syntax/walk.hpp"

namespace tfwrap {

StreamCursor::StreamCursor(const TokenStream& stream) {
  frames_.push_back(Frame{.stream = stream, .open_base = 0, .head = nullptr, .resume = 0});
}

std::span<const Token> StreamCursor::level() const {
  const std::span<const Token> flat = frames_.back().stream.flat();
  if (open_.size() == frames_.back().open_base) return flat;
  const Open& open = open_.back();
  // With head 3 and end 8 this gives the four tokens 4 to 7.
  return flat.subspan(open.head + 1, open.end - open.head - 1);
}

void StreamCursor::enter() {
  const Token& head = *pending_;
  pending_ = nullptr;
  Frame& frame = frames_.back();
  const auto at = static_cast<std::size_t>(&head - frame.stream.flat().data());
  if (head.lazy) {
    // Its content as the source gives it, the parser's own tokens.
    TokenStream content = frame.stream.group_content(static_cast<std::uint32_t>(at));
    frames_.push_back(Frame{.stream = std::move(content),
                            .open_base = open_.size(),
                            .head = &head,
                            .resume = at + 1});
    i_ = 0;
    return;
  }
  open_.push_back(Open{.head = at, .end = group_end(at, head)});
  i_ = at + 1;
}

std::size_t StreamCursor::group_end(std::size_t at, const Token& head) const {
  const Frame& frame = frames_.back();
  const std::size_t level_end =
      open_.size() == frame.open_base ? frame.stream.flat_size() : open_.back().end;
  // Clamped to the enclosing level: head 4 with size 3 ends at 8, or at 6 if the parent ends
  // there.
  const std::size_t content_end = at + 1 + head.size;
  return content_end < level_end ? content_end : level_end;
}

StreamCursor::Event StreamCursor::next() {
  if (pending_) {
    if (skip_) {
      skip_ = false;
      const Token* head = pending_;
      pending_ = nullptr;
      const auto at = static_cast<std::size_t>(head - frames_.back().stream.flat().data());
      i_ = group_end(at, *head);
      return Event{Kind::Close, head, level()};
    }
    enter();
  }
  while (true) {
    Frame& frame = frames_.back();
    // Tested before the frame's end, so groups ending with the frame close first; an empty group
    // closes at once.
    if (open_.size() > frame.open_base && open_.back().end <= i_) {
      const Token* head = &frame.stream.flat()[open_.back().head];
      open_.pop_back();
      return Event{Kind::Close, head, level()};
    }
    if (i_ >= frame.stream.flat_size()) {
      // The root frame is never popped, so further calls repeat End.
      if (frames_.size() == 1) return Event{Kind::End, nullptr, {}};
      // Read before `pop_back` destroys the frame.
      const Token* head = frame.head;
      i_ = frame.resume;
      frames_.pop_back();
      return Event{Kind::Close, head, level()};
    }
    const Token* tok = &frame.stream.flat()[i_];
    if (!tok->is_group()) {
      ++i_;
      return Event{Kind::Token, tok, level()};
    }
    pending_ = tok;
    return Event{Kind::Open, tok, level()};
  }
}

}  // namespace tfwrap
