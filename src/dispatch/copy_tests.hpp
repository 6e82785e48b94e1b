// The tests of a specialised module, made plain functions of every copy so
// that the entry-point module can run each copy's on one machine.
#pragma once

#include <optional>
#include <vector>

#include "rewrite/context.hpp"
#include "specialize/specialize.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// One `#[test]` function of the module, at any depth.
struct CopyTest {
  /// The modules around it, below the specialised one, outermost first, with
  /// the `#[cfg]` attributes of each.
  struct Module {
    Token name;
    std::vector<const Attribute*> cfgs;
  };
  std::vector<Module> modules;
  Token name;
  /// Its `#[cfg]` attributes (in the adapted module), and `#[ignore]` as
  /// written.
  std::vector<const Attribute*> cfgs;
  std::optional<Attribute> ignore;
  /// `#[should_panic]`, with the message it expects (a string literal).
  bool should_panic = false;
  std::optional<Token> expected;
  /// It returns a value (a `Result`), which its wrappers return too.
  bool returns = false;
  /// Per copy: the copy holds it (the markers of the module's item it is in).
  std::vector<bool> in_copy;
};

/// Takes `#[test]`, `#[should_panic]` and `#[ignore]` off every test
/// function of `module`, at any depth, gives it `#[cfg(test)]` in their
/// place, and makes it and the modules around it `pub(crate)` (the wrappers
/// call it from beside the copies). Modules whose items live in another file
/// are not looked into. Returns the tests in source order.
[[nodiscard]] std::vector<CopyTest> adapt_tests(ExpandContext& cx, ModItem& module,
                                                const std::vector<CopyPlan>& plans);

}  // namespace tfwrap
