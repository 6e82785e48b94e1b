// The three forms a generic parameter list is split into for re-emission,
// built from print.hpp's printers of the parameters (which also has
// print_where, the clause that goes with each form).
#pragma once

#include <span>
#include <string_view>

#include "syntax/builder.hpp"
#include "syntax/print.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// Declaration form: `<'a: 'b, T: Copy, const N: usize>`, lifetimes first,
/// defaults dropped. Nothing when there are no parameters. The lifetimes
/// named in `leading` (without their `'`) come before all of them, at the
/// call site, each declared outliving the list's own lifetimes (`'x: 'a`):
/// they stand for elided lifetimes of an impl's header, which outlive any
/// lifetime a reference around them names (`&'a (u8, &u8)`), and a trait
/// does not get such bounds implied.
void print_declaration_form(TokenBuilder& out, const Generics& generics,
                            std::span<const std::string_view> leading = {});
/// Argument form: `<'a, T, N>`, names only, lifetimes first, after the
/// `leading` lifetimes. Nothing when there are no parameters.
void print_argument_form(TokenBuilder& out, const Generics& generics,
                         std::span<const std::string_view> leading = {});
/// Turbofish for a call: `::<T, N>`, type and const parameters only, since
/// lifetimes at a call are always inferred (explicit ones are an error when
/// any lifetime is late-bound). Nothing when there is no such parameter.
void print_turbofish(TokenBuilder& out, const Generics& generics);

}  // namespace tfwrap
