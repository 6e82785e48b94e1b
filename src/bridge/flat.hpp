// The flat buffer: the byte format that carries token streams between the
// Rust shim and the core. docs/bridge.md gives the exact layout.
//
// All integers are little-endian u32. A buffer is a record count followed by
// that many records; a group record is followed by the records of its
// content, and its size field counts them (nested content included), which is
// exactly the `Token::size` of the flat token model. Its byte length field
// lets the shim skip the content of a group it re-emits from its origin.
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
  Paren = '(',       // open, close, entire, origin, size, bytes
  Bracket = '[',
  Brace = '{',
  NoDelim = '_',
  // A group whose content was not sent (`Token::lazy`): the same fields,
  // with size and byte length 0 and a real origin.
  LazyParen = 'P',
  LazyBracket = 'B',
  LazyBrace = 'C',
  LazyNoDelim = 'N',
  // Output only: the input group of this origin, re-emitted as it came.
  Original = 'g',  // origin
};

/// What the ids of one expansion may refer to: the shim's span table and its
/// tables of original literals, groups and identifiers. An origin is an
/// index below the count, or `kNoOrigin`.
struct Limits {
  std::uint32_t span_count = 1;
  std::uint32_t literal_count = 0;
  std::uint32_t group_count = 0;
  std::uint32_t ident_count = 0;
};

/// Decodes and validates `bytes`. Texts of the result are views into `bytes`,
/// which must outlive the stream. Any malformed input gives an error (at the
/// bridge call site), never undefined behaviour. The stream's lazy groups
/// get their content from `source`.
[[nodiscard]] Result<TokenStream> decode(std::span<const std::uint8_t> bytes, Limits limits,
                                         GroupSource* source = nullptr);

/// An input buffer: the sizes of the shim's four tables once it had written
/// the buffer, then the stream.
struct Input {
  Limits limits;
  TokenStream stream;
};

/// Decodes an input buffer: `span_count:u32 literal_count:u32
/// group_count:u32 ident_count:u32` and then a buffer as `decode` reads it, whose ids must
/// lie within those counts. The shim's tables only grow, so counts below
/// `before` (what an earlier buffer claimed) are refused, as is a span table
/// larger than span ids can index.
[[nodiscard]] Result<Input> decode_input(std::span<const std::uint8_t> bytes, Limits before,
                                         GroupSource* source = nullptr);

/// Encodes `stream`. Fails when the stream holds something the shim could
/// not rebuild: a span id or origin outside `limits`, a character
/// that is no punctuation, a text that is no UTF-8, or inconsistent groups.
[[nodiscard]] Result<std::vector<std::uint8_t>> encode(const TokenStream& stream, Limits limits);

/// Encodes the core's answer: the same records for identifiers,
/// punctuation and literals, but each tree after its content, so the shim
/// builds the stream with one stack. A group with an origin is one record,
/// `g origin:u32`, and its content is not written; any other group follows
/// its content as `tag entire:u32 count:u32`, `count` being the number of
/// trees before it that it holds. There is no record count: the records run
/// to the end of the buffer. Fails as `encode` does.
[[nodiscard]] Result<std::vector<std::uint8_t>> encode_output(const TokenStream& stream,
                                                              Limits limits);

/// Reads an output buffer back, for tests and the fuzzer: a re-emitted group
/// becomes a lazy group head with its origin, and a new group gets its entire
/// span for all three of its spans.
[[nodiscard]] Result<TokenStream> decode_output(std::span<const std::uint8_t> bytes,
                                                Limits limits);

}  // namespace tfwrap::flat
