// The tests of a specialised module, made plain functions of every copy so
// that the entry-point module can run each copy's on one machine.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dispatch/entry_points.hpp"
#include "rewrite/context.hpp"
#include "specialize/specialize.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// One `#[test]` function of the module, at any depth.
struct CopyTest {
  /// The modules around it, below the specialised one, outermost first.
  std::vector<const ModItem*> modules;
  /// The function, adapted: its name, its `#[cfg]` attributes, and whether
  /// it returns a value (a `Result`, which its wrappers return too).
  const FnItem* fn = nullptr;
  /// `#[ignore]` as written, printed; empty without one.
  TokenStream ignore;
  /// `#[should_panic]`, with the message it expects (a string literal).
  bool should_panic = false;
  std::optional<Token> expected;
  /// Bit k is set when copy k holds it (the markers of the module's item it
  /// is in); `kMaxCopies` bits at most.
  std::uint32_t in_copy = 0;
};

/// Takes `#[test]`, `#[should_panic]` and `#[ignore]` off every test
/// function of `module`, at any depth, gives it `#[cfg(test)]` in their
/// place, and makes it and the modules around it `pub(crate)` (the wrappers
/// call it from beside the copies). Modules whose items live in another file
/// are not looked into. Returns the tests in source order, which point
/// into `module`. At most `kMaxCopies` plans.
[[nodiscard]] std::vector<CopyTest> adapt_tests(ExpandContext& cx, ModItem& module,
                                                const std::vector<CopyPlan>& plans);

}  // namespace tfwrap
