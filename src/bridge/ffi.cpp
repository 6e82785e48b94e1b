/*
 * Carries one macro call across the C boundary: two flat buffers come in, and a result code goes
 * back while bytes go to the sink. The entry point wraps the raw pointers and turns exceptions
 * into a code, so none unwinds into the caller. Inside, the macro number picks a body, both
 * buffers are decoded, the body runs and its stream is encoded. One request object spans all these
 * steps, holding the table sizes and any failed content request.
 */
#include "bridge/ffi.hpp"

#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "bridge/flat.hpp"
#include "bridge/group_requests.hpp"
#include "bridge/ident_check.hpp"
#include "expand.hpp"

namespace tfwrap {

namespace {

std::span<const std::uint8_t> bytes_of(const std::uint8_t* data, std::size_t len) {
  // A null pointer gives an empty span whatever `len` says.
  if (data == nullptr) return {};
  return {data, len};
}

int report(tfwrap_sink sink, void* ctx, int code, std::string_view message) {
  sink(ctx, reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
  return code;
}

/// `report` of `what` and `message` joined, out of the way of the
/// expansion's path.
[[gnu::cold, gnu::noinline]] int report_failure(tfwrap_sink sink, void* ctx, int code,
                                                std::string_view what, std::string_view message) {
  // The joined text is a temporary that lives until `report` returns, so the sink must copy what
  // it keeps.
  return report(sink, ctx, code, join_text({what, message}));
}

using Body = TokenStream (*)(ExpandContext&, const TokenStream&, const TokenStream&);

// Null marks an unknown number: 7 ends as code 3 with the message "unknown macro 7", before either
// buffer is read.
Body body_of(std::uint32_t which) {
  switch (which) {
    case TFWRAP_UNSAFE_TARGET_FEATURE: return &unsafe_target_feature;
    case TFWRAP_UNSAFE_TARGET_FEATURE_SPECIALIZE: return &unsafe_target_feature_specialize;
    case TFWRAP_DISPATCH: return &dispatch;
    default: return nullptr;
  }
}

int expand(std::uint32_t which, RustcVersion rustc, std::span<const std::uint8_t> args_bytes,
           std::span<const std::uint8_t> item_bytes, tfwrap_content content, void* content_ctx,
           tfwrap_sink sink, void* ctx) {
  const Body body = body_of(which);
  if (body == nullptr) {
    return report_failure(sink, ctx, TFWRAP_UNKNOWN_MACRO, "unknown macro ",
                          std::to_string(which));
  }
  // The requests outlive every stream that may point into their answers.
  GroupRequests requests(content, content_ctx);
  auto args = requests.input(args_bytes);
  if (!args) {
    return report_failure(sink, ctx, TFWRAP_BAD_INPUT, "arguments: ", args.error().message);
  }
  auto item = requests.input(item_bytes);
  if (!item) return report_failure(sink, ctx, TFWRAP_BAD_INPUT, "item: ", item.error().message);

  Arena arena;
  ExpandContext cx{arena, kBridgeCallSite, &requests, rustc};
  TokenStream output = body(cx, *args, *item);
  // The body returns only a stream, so a content request that failed midway shows up here and its
  // output is dropped.
  if (const auto& failed = requests.failure()) {
    return report(sink, ctx, TFWRAP_BAD_INPUT, failed->message);
  }
  // A generated name the compiler would refuse becomes the whole output, as
  // a compile error at that name, instead of a panic in the shim.
  if (auto idents = check_identifiers(output); !idents) {
    // The call still ends in TFWRAP_OK, since a compile error is ordinary output.
    output = cx.error(idents.error());
  }
  // The sizes are read after the body ran because each content answer brings its own, possibly
  // larger; the encoder refuses ids and origins beyond them.
  auto encoded = flat::encode_output(output, requests.sizes());
  if (!encoded) return report(sink, ctx, TFWRAP_BAD_OUTPUT, encoded.error().message);
  sink(ctx, encoded->data(), encoded->size());
  return TFWRAP_OK;
}

}  // namespace

}  // namespace tfwrap

extern "C" int tfwrap_expand(std::uint32_t which_macro, std::uint32_t rustc_minor,
                             const std::uint8_t* args,
                             std::size_t args_len, const std::uint8_t* item, std::size_t item_len,
                             tfwrap_content content, void* content_ctx, tfwrap_sink sink,
                             void* ctx) noexcept {
  // Without a sink no message can be delivered, so the code alone reports it.
  if (sink == nullptr) return TFWRAP_EXCEPTION;
  try {
    return tfwrap::expand(which_macro, tfwrap::RustcVersion{rustc_minor}, tfwrap::bytes_of(args, args_len),
                          tfwrap::bytes_of(item, item_len), content, content_ctx, sink, ctx);
  } catch (const std::exception& e) {
    // No allocation here: the message goes out in two pieces.
    tfwrap::report(sink, ctx, TFWRAP_EXCEPTION, "exception: ");
    return tfwrap::report(sink, ctx, TFWRAP_EXCEPTION, e.what());
  } catch (...) {
    return tfwrap::report(sink, ctx, TFWRAP_EXCEPTION, "unknown exception");
  }
}
