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
  Ident = 'i',       // span, len, text
  RawIdent = 'r',    // span, len, text (without `r#`)
  PunctAlone = 'p',  // char, span
  PunctJoint = 'j',  // char, span
  Literal = 'l',     // span, origin, len, text
  Paren = '(',       // open, close, entire, origin, size, bytes
  Bracket = '[',
  Brace = '{',
  NoDelim = '_',
};

/// What the ids of one expansion may refer to: the shim's span table and its
/// tables of original literals and groups. An origin is an index below the
/// count, or `kNoOrigin`.
struct Limits {
  std::uint32_t span_count = 1;
  std::uint32_t literal_count = 0;
  std::uint32_t group_count = 0;
};

/// Decodes and validates `bytes`. Texts of the result are views into `bytes`,
/// which must outlive the stream. Any malformed input gives an error (at the
/// bridge call site), never undefined behaviour.
[[nodiscard]] Result<TokenStream> decode(std::span<const std::uint8_t> bytes, Limits limits);

/// Encodes `stream`. Fails when the stream holds something the shim could
/// not rebuild: a span id or origin outside `limits`, a character
/// that is no punctuation, a text that is no UTF-8, or inconsistent groups.
[[nodiscard]] Result<std::vector<std::uint8_t>> encode(const TokenStream& stream, Limits limits);

}  // namespace tfwrap::flat
