// Keeping the meaning of `macro_rules!` fragments in rebuilt groups.
//
// A fragment such as `$e:expr` reaches the macro as an undelimited group.
// The compiler keeps its precedence only while the group stays inside a group
// of its own that comes back unchanged: copied into a group the macro
// rebuilt (a module's or impl's braces, a signature's parentheses) or to the
// top level, its delimiters are ignored, and `10 * $e` with `2 + 3` would
// become `10 * 2 + 3`.
#pragma once

#include "syntax/stream.hpp"

namespace tfwrap {

/// `stream` with every such fragment of more than one tree that stands next
/// to an operator (`10 * «2 + 3»`, `&«dyn A + B»`, `«a + b».pow(2)`,
/// `«x» as u8`) turned into a parenthesised group with the same spans.
/// Fragments elsewhere (`= «2 + 3»;`, `x: «Vec<u8>»`, an item, a visibility)
/// are left alone: there the tokens mean the same without their group, and
/// parentheses would be wrong or noisy.
[[nodiscard]] TokenStream parenthesize_fragments(const TokenStream& stream);

}  // namespace tfwrap
