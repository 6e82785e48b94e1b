// The flat buffers that carry token streams between the Rust shim and the
// core; docs/bridge.md gives the exact layout. Integers are little-endian
// u32. There are two kinds of buffer:
//
// - An input buffer (shim to core) starts with the sizes of the shim's four
//   tables, then a record count and that many records. It is one level deep:
//   a group is one lazy record (its delimiter, three span ids and origin),
//   and the core asks for its content by origin, which comes back as an input
//   buffer of its own.
// - The output buffer (core to shim) is post-order: each tree follows its
//   content, so the shim builds the stream with one stack. A group the core
//   copied whole is one record naming its origin; a new group's record says
//   how many of the trees before it it holds.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "syntax/error.hpp"
#include "syntax/stream.hpp"

namespace tfwrap::flat {

/// Record tags: one byte each, printable so a hex dump reads easily.
enum class Tag : std::uint8_t {
  Ident = 'i',       // span, len, text (`r#name` reads as a raw identifier)
  RawIdent = 'r',    // span, len, text (without `r#`)
  PunctAlone = 'p',  // char, span
  PunctJoint = 'j',  // char, span
  Literal = 'l',     // span, origin, len, text
  // An identifier only the compiler can make (`$crate`): `Ident::new`
  // refuses its text, so it goes back as the original of this origin.
  OriginalIdent = 'o',  // span, origin, len, text
  // Input only: a group sent without its content (`Token::lazy`).
  LazyParen = 'P',  // open, close, entire, origin
  LazyBracket = 'B',
  LazyBrace = 'C',
  LazyNoDelim = 'N',
  // Output only: a group the core built, after the trees it holds.
  Paren = '(',  // entire, count
  Bracket = '[',
  Brace = '{',
  NoDelim = '_',
  // Output only: the input group of this origin, re-emitted as it came.
  Original = 'g',  // origin
};

/// The sizes of the shim's tables for one expansion: spans, original
/// literals, groups and identifiers. A span id indexes the first; an origin
/// is an index below its table's size, or `kNoOrigin`.
struct TableSizes {
  std::uint32_t span_count = 1;
  std::uint32_t literal_count = 0;
  std::uint32_t group_count = 0;
  std::uint32_t ident_count = 0;
};

/// Decodes and validates `bytes`, a record count and that many records, one
/// level deep. Texts of the result are views into `bytes`, which must outlive
/// the stream. Any malformed input gives an error (at the bridge call site),
/// never undefined behaviour. The stream's lazy groups get their content from
/// `source`.
[[nodiscard]] Result<TokenStream> decode(std::span<const std::uint8_t> bytes, TableSizes sizes,
                                         GroupSource* source = nullptr);

/// An input buffer: the sizes of the shim's four tables once it had written
/// the buffer, then the stream.
struct Input {
  TableSizes sizes;
  TokenStream stream;
};

/// Decodes an input buffer: `span_count:u32 literal_count:u32
/// group_count:u32 ident_count:u32` and then a stream as `decode` reads it,
/// whose ids must lie within those sizes. The shim's tables only grow, so
/// sizes below `before` (what an earlier buffer claimed) are refused, as is
/// a span table larger than span ids can index, and a lazy group numbered
/// below `before.group_count`: the shim numbers groups as it sends them.
[[nodiscard]] Result<Input> decode_input(std::span<const std::uint8_t> bytes, TableSizes before,
                                         GroupSource* source = nullptr);

/// Encodes the core's answer: the records of identifiers, punctuation and
/// literals as the input has them, and each tree after its content. A group
/// with an origin is one record, `g origin:u32`, and its content is not
/// written; any other group follows its content as `tag entire:u32
/// count:u32`, `count` being the number of trees before it that it holds.
/// There is no record count: the records run to the end of the buffer.
/// Fails when the stream holds something the shim could not rebuild: a span
/// id or origin outside `sizes`, a character that is no punctuation, a text
/// that is empty or no UTF-8, a lazy group it cannot re-emit, or groups that
/// overrun their stream.
[[nodiscard]] Result<std::vector<std::uint8_t>> encode_output(const TokenStream& stream,
                                                              TableSizes sizes);

}  // namespace tfwrap::flat
