// A function split into what the output templates need, and the pieces of
// those templates that the free-function and the method form share.
#pragma once

#include <vector>

#include "rewrite/context.hpp"
#include "rewrite/attribute_routing.hpp"
#include "rewrite/feature.hpp"
#include "rewrite/params.hpp"
#include "syntax/builder.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// Which of a function's parameter lists to print.
enum class ParamList : unsigned char {
  Outer,  // plain names, for the outer signature and bodyless declarations
  Inner,  // as written, for the function that holds the body
};

/// How the function that holds a safe function's body keeps that body checked
/// as safe code.
enum class InnerForm : unsigned char {
  /// A safe `#[target_feature]` fn (rustc 1.86 and later): every unsafe
  /// operation in the body is a hard error, whatever the lint levels and
  /// wherever the tokens come from, and items nested in the body keep their
  /// own meaning.
  SafeFn,
  /// An `unsafe fn` under `#[forbid(unsafe_op_in_unsafe_fn)]`: the method
  /// form (a trait method cannot be a safe `#[target_feature]` fn) and every
  /// form on older compilers. `forbid`, not `deny`: an `allow` in the body
  /// cannot switch it off, and a crate-level `forbid` does not clash.
  UnsafeFn,
};

/// Everything the output templates need, once every check has passed.
struct FunctionPieces {
  FnItem fn;  // attributes moved out into `attrs`
  Token inner_name;
  /// What each parameter of `fn.sig.params` goes by in the outer signature
  /// and the call.
  std::vector<Token> param_names;
  RoutedAttributes attrs;
};

/// Runs the checks on `pieces.fn`, names the inner function, walks the
/// parameters, rejects `Self` in the signature where receivers are
/// rejected, and routes the attributes, filling the rest of `pieces` in
/// place. The function must not be `unsafe` (that path needs none of this).
/// The first failure is the error.
[[nodiscard]] Status split_function(ExpandContext& cx, FunctionPieces& pieces,
                                    Receivers receivers);

/// `$outer_attrs`: kept attributes in source order, inner ones in outer form.
void emit_outer_attrs(TokenBuilder& out, const RoutedAttributes& attrs);
/// `$vis fn $name $fn_generics ( $outer_params ) $ret $fn_where`
void emit_outer_signature(TokenBuilder& out, const FunctionPieces& pieces);
/// `#[target_feature(enable = $feature)] [#[forbid(unsafe_op_in_unsafe_fn)]]
/// $inner_attrs`: the attributes of the function that holds a safe
/// function's body; the `forbid` only on an `unsafe fn`.
void emit_inner_attrs(TokenBuilder& out, const Feature& feature, const FunctionPieces& pieces,
                      InnerForm form);
/// `#[allow(clippy::too_many_arguments)]` for a function with more
/// parameters than clippy allows by default, where the signature is
/// repeated for the inner function or its declaration.
void emit_allow_repeated_signature_lints(TokenBuilder& out, const FunctionPieces& pieces);
/// `[unsafe] fn $inner_name $fn_generics ( $list ) $ret $fn_where`.
void emit_inner_signature(TokenBuilder& out, const FunctionPieces& pieces, ParamList list,
                          InnerForm form);
/// The function that holds the body: `$inner_attrs
/// [#[allow(clippy::too_many_arguments)]] $inner_signature $body`.
void emit_inner_function(TokenBuilder& out, const Feature& feature, const FunctionPieces& pieces,
                         InnerForm form);
/// `( $call_args )`
void emit_call_args(TokenBuilder& out, const FunctionPieces& pieces);

}  // namespace tfwrap
