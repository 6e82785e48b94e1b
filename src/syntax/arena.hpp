// Stable storage for texts made during one expansion (generated names,
// escaped literals, doc strings). Views handed out stay valid until the arena
// is destroyed; nothing is ever moved.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace tfwrap {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&&) = default;
  Arena& operator=(Arena&&) = default;

  /// Copies `text` into the arena and returns a view of the copy. Out of
  /// line (arena.cpp): the deque's growth would otherwise be compiled again
  /// in every translation unit that makes a text.
  std::string_view store(std::string_view text);
  std::string_view store(std::string&& text);

 private:
  // std::deque never relocates its elements on emplace_back, and a moved-in
  // std::string keeps its buffer (or its small-buffer copy inside the element).
  std::deque<std::string> texts_;
};

}  // namespace tfwrap
