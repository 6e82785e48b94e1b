// The module `#[tfwrap::dispatch]` adds under the specialised module's name:
// the entry points, the copies' table and each copy's tests.
#pragma once

#include <vector>

#include "dispatch/copy_tests.hpp"
#include "dispatch/dispatch_args.hpp"
#include "dispatch/entry_points.hpp"
#include "rewrite/context.hpp"
#include "specialize/specialize.hpp"
#include "syntax/builder.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// The names the table module defines for itself: a signature that names
/// one of them keeps its function out of the table, whose glob import of
/// the entry-point module they would hide.
inline constexpr std::string_view kTableNames[] = {"Level", "Fns", "runnable", "best", "limit"};

struct EntryModule {
  const ModItem& module;
  const std::vector<CopyPlan>& plans;
  const std::vector<EntryPoint>& points;
  const std::vector<CopyTest>& tests;
  const DispatchArgs& args;
  /// The module's items, among them the `use` items that the entry-point
  /// module repeats (`repeated_use`), and the names it defines.
  const std::vector<const Item*>& items;
  std::span<const std::string_view> defined;
};

/// `$doc_and_cfg_attrs $vis mod $name { $uses $entry_points pub mod copies
/// { ... } $test_wrappers }`.
void emit_entry_module(ExpandContext& cx, TokenBuilder& out, const EntryModule& in);

}  // namespace tfwrap
