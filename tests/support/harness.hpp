// One fuzz input through the core, with the checks that decide whether the
// core behaved. Shared by the libFuzzer target and by the unit tests that
// replay minimised crashers, so a reproducer is checked exactly as the fuzzer
// checked it.
//
// Input layout: byte 0 selects the mode (bits 0-2) and the edition (bits
// 3-4: 2015, 2018, 2021, 2024). The printable characters '0'..'4' select the
// five modes with edition 2021, '@'..'D' with 2015, 'H'..'L' with 2018 and
// '8'..'<' with 2024.
//   0 lex       the rest as source, in every edition
//   1 flat      bytes 1-4 a header (see `run_flat`), the rest a stream as an
//               input buffer holds it, one level deep
//   2 expand    byte 1 % 16 = number of top-level trees that are the
//               attribute arguments, the rest of the source is the item;
//               when bit 7 of byte 1 is set, bits 4-6 plus one name a
//               `Fault` for the first content answer of the shim
//               (fake_shim.hpp)
//   3 specialize  the same for `unsafe_target_feature_specialize`
//   4 roundtrip parse the source as a file, an item and a module; print back
//
// The checks live in harness.cpp; this header declares what the fuzz target
// and the tests call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fake_shim.hpp"
#include "syntax/stream.hpp"
#include "syntax/token.hpp"

namespace tfwrap::fuzz {

/// What went wrong, or nullopt when every check held.
using Outcome = std::optional<std::string>;

/// One fuzz input through the core (layout above) with every check.
[[nodiscard]] Outcome run_one(std::span<const std::uint8_t> data);

/// `all` split at flat index `split` (a tree boundary) into the attribute's
/// arguments and the item, expanded by macro `which` (`TFWRAP_...`) twice:
/// directly on the whole streams, and through `tfwrap_expand` with a
/// `FakeShim` that sends one level at a time and spoils answer `fault_at`
/// with `fault`. Both must give the same tokens, spans and re-emitted input
/// groups, no group may be asked for twice, and a spoilt answer that was
/// asked for must end in `TFWRAP_BAD_INPUT`. Span ids must be below
/// `span_count`. Each `$` `crate` of `all` is first made the compiler's
/// `$crate` (`with_compiler_idents`), which both sides must give back with
/// its origin.
[[nodiscard]] Outcome check_bridge_agrees(std::uint32_t which, const TokenStream& all,
                                          std::uint32_t split, std::uint32_t span_count,
                                          Fault fault = Fault::None, std::uint32_t fault_at = 0);

/// Source text that lexes back to `flat`: tokens separated by a space except
/// after a joint punctuation character. Groups without delimiters print their
/// content only. Iterative, so any nesting depth is fine.
[[nodiscard]] std::string to_source(std::span<const Token> flat);

/// Whether `compare_exact` compares the origins of groups. The printer
/// rebuilds some groups from their heads, without origin, so a syntax tree
/// printed back matches its tokens in everything else.
enum class GroupOrigins { Ignore, Compare };

/// Every field of every flat entry, spans included.
[[nodiscard]] Outcome compare_exact(std::span<const Token> want, std::span<const Token> got,
                                    std::string_view what,
                                    GroupOrigins origins = GroupOrigins::Ignore);

enum class SpacingCheck {
  Always,      // lexer output against its own re-lex
  BeforePunct  // built output: spacing only means something before punctuation
};


/// Kinds, texts, delimiters and spacing; spans are not compared.
[[nodiscard]] Outcome compare_tokens(std::span<const Token> want_flat,
                                     std::span<const Token> got_flat, SpacingCheck spacing,
                                     std::string_view what);

}  // namespace tfwrap::fuzz
