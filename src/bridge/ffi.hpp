// The one entry the Rust shim calls: both input streams in, one stream out.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

/// Receives the output bytes; called once per expansion, before
/// `tfwrap_expand` returns. The bytes are valid only during the call.
typedef void (*tfwrap_sink)(void* ctx, const std::uint8_t* data, std::size_t len);

/// Asks the shim for the content of the group it numbered `origin` and sent
/// without content: its first `max_trees` top-level trees, or all of them
/// for `TFWRAP_ALL_TREES`. The shim hands the answer, an input buffer one
/// level deep, to `sink` with `sink_ctx` before it returns, and returns 0;
/// any other value means it has no such group. With `TFWRAP_ITEM_TEXT` for
/// `max_trees` (and any `origin`) the answer is instead the whole item as
/// the compiler prints it (`TokenStream::to_string`), UTF-8 text.
typedef int (*tfwrap_content)(void* ctx, std::uint32_t origin, std::uint32_t max_trees,
                              tfwrap_sink sink, void* sink_ctx);

enum : std::uint32_t { TFWRAP_ALL_TREES = 0xFFFFFFFF, TFWRAP_ITEM_TEXT = 0xFFFFFFFE };

/// Which body `tfwrap_expand` runs.
enum : std::uint32_t {
  TFWRAP_UNSAFE_TARGET_FEATURE = 0,
  TFWRAP_UNSAFE_TARGET_FEATURE_SPECIALIZE = 1,
  TFWRAP_DISPATCH = 2,
};

/// Result codes. On TFWRAP_OK the sink got the output stream as a flat buffer;
/// on any other code it got a UTF-8 message saying what went wrong.
enum : int {
  TFWRAP_OK = 0,
  TFWRAP_BAD_INPUT = 1,      // a flat buffer or a content request failed
  TFWRAP_BAD_OUTPUT = 2,     // the core made a stream the shim could not rebuild
  TFWRAP_UNKNOWN_MACRO = 3,  // `which_macro` names no body
  TFWRAP_EXCEPTION = 4,      // the core threw
};

/// Runs one macro body for the compiler 1.`rustc_minor` (0 when unknown: the
/// output then takes the forms every supported compiler accepts). `args`
/// and `item` are input buffers (the shim's
/// table sizes, then the stream one level deep) whose span ids index the
/// shim's span table (0 = call site) and whose literal and group origins
/// index its tables of literals and groups. The content of a group sent
/// without it is asked for through `content` with `content_ctx`, at most
/// once per group. The output goes to `sink` with `sink_ctx`. Never throws.
int tfwrap_expand(std::uint32_t which_macro, std::uint32_t rustc_minor, const std::uint8_t* args,
                  std::size_t args_len,
                  const std::uint8_t* item, std::size_t item_len, tfwrap_content content,
                  void* content_ctx, tfwrap_sink sink, void* sink_ctx) noexcept;
}
