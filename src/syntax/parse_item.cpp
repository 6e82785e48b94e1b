// Temporary definitions so the library links while the parser is written.
#include "syntax/parse.hpp"

namespace tfwrap {

namespace {
Error not_ready(SpanId scope) { return Error::at(scope, "parser not implemented yet"); }
}  // namespace

Result<Item> parse_item(const TokenStream&, SpanId scope) { return not_ready(scope); }
Result<ModItem> parse_mod_item(const TokenStream&, SpanId scope) { return not_ready(scope); }
Result<File> parse_file(const TokenStream&, SpanId scope) { return not_ready(scope); }
Result<Token> parse_string_literal_only(const TokenStream&, SpanId scope) { return not_ready(scope); }
Result<Item> parse_item_at(ParseInput& in, int) { return not_ready(in.scope()); }
Result<Attributes> parse_outer_attributes(ParseInput& in) { return not_ready(in.scope()); }
Result<Attributes> parse_inner_attributes(ParseInput& in) { return not_ready(in.scope()); }
Result<Path> parse_path(ParseInput& in, int) { return not_ready(in.scope()); }
Result<Type> parse_type(ParseInput& in, int) { return not_ready(in.scope()); }
Result<Visibility> parse_visibility(ParseInput& in) { return not_ready(in.scope()); }
Result<Generics> parse_generics(ParseInput& in, int) { return not_ready(in.scope()); }
Result<std::optional<WhereClause>> parse_where_clause(ParseInput& in, int) {
  return not_ready(in.scope());
}

}  // namespace tfwrap
