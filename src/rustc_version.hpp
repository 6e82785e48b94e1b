// The compiler that compiles an expansion: where the output's form depends on
// what that compiler accepts.
#pragma once

#include <cstdint>

namespace tfwrap {

/// A Rust 1.x compiler, by its minor version.
struct RustcVersion {
  /// The newest form of every output; what the command-line expander uses
  /// unless told otherwise.
  static constexpr std::uint32_t kNewest = UINT32_MAX;

  std::uint32_t minor = kNewest;

  /// 1.86: a safe function may carry `#[target_feature]`, and its body is
  /// then checked as any safe function's body.
  [[nodiscard]] constexpr bool has_safe_target_feature_fns() const { return minor >= 86; }
  /// 1.73: clippy holds `Clone::clone` of a `Copy` type and
  /// `PartialOrd::partial_cmp` of an `Ord` type to one canonical body
  /// (`non_canonical_clone_impl`, `non_canonical_partial_ord_impl`; named
  /// so from 1.73).
  [[nodiscard]] constexpr bool has_clippy_canonical_impl_lints() const { return minor >= 73; }
  /// 1.75: a trait method may return `impl Trait`.
  [[nodiscard]] constexpr bool has_impl_trait_in_trait_returns() const { return minor >= 75; }
};

}  // namespace tfwrap
