#include "compile_error.hpp"

namespace tfwrap {

void print_compile_error(TokenBuilder& out, const Error& error) {
  const SpanId start = error.first;
  const SpanId end = error.last;
  // A leading `::` at a user's token means the crate root in edition 2015,
  // which has no `core`; at the call site it means the extern prelude, in
  // every edition. The rest of the path may keep the user's span.
  out.punct("::", resolved_at_call_site(start)).ident("core", start);
  out.punct("::", start).ident("compile_error", start);
  out.punct("!", start);
  out.group(Delimiter::Brace, end, end, end, [&] { out.string_literal(error.message, end); });
}

}  // namespace tfwrap
