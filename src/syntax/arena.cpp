/*
 * Appends each text to the deque and returns a view of the stored element.
 */
#include "syntax/arena.hpp"

#include <utility>

namespace tfwrap {

std::string_view Arena::store(std::string_view text) { return texts_.emplace_back(text); }

std::string_view Arena::store(std::string&& text) { return texts_.emplace_back(std::move(text)); }

}  // namespace tfwrap
