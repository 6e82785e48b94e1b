// What one expansion carries through the rewriters: storage, the call
// site, the content of lazy groups, the compiler, the input's names.
#pragma once

#include <string_view>
#include <utility>

#include "compile_error.hpp"
#include "rewrite/input_names.hpp"
#include "rustc_version.hpp"
#include "syntax/arena.hpp"
#include "syntax/builder.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

class GroupSource;

/// What one expansion needs besides its inputs: storage for new texts, the
/// span every spelled-out token carries, where the content of lazy groups
/// comes from (null when the inputs hold none), the compiler the output is
/// for, and the input's names, which the names the macro makes avoid (the
/// macro bodies give it their item).
struct ExpandContext {
  Arena& arena;
  SpanId call_site;
  GroupSource* source = nullptr;
  RustcVersion rustc{};
  InputNames names{};

  /// A name for an item the macro declares beside the user's code, at the
  /// span of `at`: `stem + name + tail`, or a numbered variant of it that
  /// the input does not spell (`InputNames::fresh`).
  [[nodiscard]] Token fresh_name(const Token& at, std::string_view stem, std::string_view name,
                                 std::string_view tail = {}) {
    return renamed(at, names.fresh(arena, source, stem, name, tail));
  }

  /// A builder for this expansion's output: its tokens at the call site,
  /// its streams with the expansion's group source.
  [[nodiscard]] TokenBuilder builder() const { return TokenBuilder(arena, call_site, source); }
  /// The compile-error form of `error` as a whole stream: what a step that
  /// failed returns in place of its output. Cold and out of line
  /// (context.cpp): the steps return it from many places.
  [[nodiscard, gnu::cold]] TokenStream error(const Error& error) const;
};

}  // namespace tfwrap
