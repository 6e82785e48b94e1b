// The test side of the flat format (docs/bridge.md): what the tests and the
// fuzzer need to write input buffers as the shim writes them and to read the
// core's output back as the shim reads it. The core itself only reads input
// buffers and writes the output (src/bridge/flat.hpp); none of this is part
// of the proc macro.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bridge/flat.hpp"
#include "syntax/error.hpp"
#include "syntax/stream.hpp"

namespace tfwrap::fuzz {

/// A stream one level deep as an input buffer holds it after the table
/// sizes: the number of top-level trees of `level`, then one record per tree,
/// each group as a lazy record with its delimiter, spans and origin (content
/// the stream may hold is not written). It writes what it is given, valid or
/// not, so a test can build a buffer the core must refuse.
[[nodiscard]] std::vector<std::uint8_t> stream_buffer(const TokenStream& level);

/// An input buffer: `sizes`, then `stream_buffer(level)`.
[[nodiscard]] std::vector<std::uint8_t> input_buffer(const TokenStream& level,
                                                     flat::TableSizes sizes);

/// Reads an output buffer back, as the shim does: a re-emitted group becomes
/// a lazy group head carrying only its origin, and a new group gets its
/// entire span for all three of its spans. Checks every record against
/// `sizes`, so a malformed output is an error.
[[nodiscard]] Result<TokenStream> decode_output(std::span<const std::uint8_t> bytes,
                                                flat::TableSizes sizes);

}  // namespace tfwrap::fuzz
