// Temporary definitions so the library links while the split is written.
#include "syntax/generics_split.hpp"

namespace tfwrap {

void print_declaration_form(TokenBuilder&, const Generics&) {}
void print_argument_form(TokenBuilder&, const Generics&) {}
void print_turbofish(TokenBuilder&, const Generics&) {}
void print_where(TokenBuilder&, const Generics&) {}

}  // namespace tfwrap
