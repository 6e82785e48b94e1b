#include "compile_error.hpp"

namespace tfwrap {

void print_compile_error(TokenBuilder& out, const Error& error) {
  const SpanId start = error.first;
  const SpanId end = error.last;
  out.punct("::", start).ident("core", start).punct("::", start).ident("compile_error", start);
  out.punct("!", start);
  out.group(Delimiter::Brace, end, end, end, [&] { out.string_literal(error.message, end); });
}

}  // namespace tfwrap
