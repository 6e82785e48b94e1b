// The names of the macro's input that a name the macro makes could meet.
//
// The inner function and the local trait are items declared in the outer
// function's body, and items are not hygienic: a parameter of the user's
// named like one shadows it at the call, and a name the user's body reaches
// (an item of the module named `_impl_sum`) would resolve to it instead.
// So each name the macro makes is chosen absent from the input: the plain
// form when the input never spells it, else the first numbered variant it
// does not spell.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "syntax/arena.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

class GroupSource;

class InputNames {
 public:
  /// The input item whose names count; read at the first question.
  void read_from(const TokenStream& item) {
    item_ = item;
    words_.reset();
  }

  /// `stem + name + tail` (`_impl_` `sum` ``), or when the input spells that
  /// word, `stem + name + "_" + n + tail` for the first n from 1 that it does
  /// not; new texts are kept in `arena`. Every stem of the names the macro
  /// makes is one `kStems` lists. While a `Claims` lives, the names handed
  /// out count as spelled too.
  [[nodiscard]] std::string_view fresh(Arena& arena, GroupSource* source, std::string_view stem,
                                       std::string_view name, std::string_view tail);

  /// Names made in one namespace of their own, the sibling methods of an
  /// impl block: each avoids the ones made before it, until the scope ends.
  class Claims {
   public:
    explicit Claims(InputNames& names)
        : names_(names), mark_(names.claimed_.size()), was_claiming_(names.claiming_) {
      names.claiming_ = true;
    }
    Claims(const Claims&) = delete;
    Claims& operator=(const Claims&) = delete;
    ~Claims() {
      names_.claimed_.resize(mark_);
      names_.claiming_ = was_claiming_;
    }

   private:
    InputNames& names_;
    std::size_t mark_;
    bool was_claiming_;
  };

 private:
  void read(GroupSource* source);
  [[nodiscard]] bool spelled(std::string_view word) const;

  TokenStream item_;
  /// The input's words that start with a stem, once read.
  std::optional<std::vector<std::string_view>> words_;
  /// The names handed out under the open `Claims`.
  std::vector<std::string_view> claimed_;
  bool claiming_ = false;
};

}  // namespace tfwrap
