// Temporary definitions so the library links while the printer is written.
#include "syntax/print.hpp"

namespace tfwrap {

void print(TokenBuilder&, const Attribute&) {}
void print_as_outer(TokenBuilder&, const Attribute&) {}
void print(TokenBuilder&, const Path&) {}
void print(TokenBuilder&, const Type&) {}
void print(TokenBuilder&, const Visibility&) {}
void print_params(TokenBuilder&, const Generics&) {}
void print(TokenBuilder&, const WhereClause&) {}
void print(TokenBuilder&, const FnParam&) {}
void print(TokenBuilder&, const ReturnType&) {}
void print(TokenBuilder&, const Signature&) {}
void print_block(TokenBuilder&, const Block&, const Attributes&) {}
void print(TokenBuilder&, const FnItem&) {}
void print(TokenBuilder&, const ImplFn&) {}
void print(TokenBuilder&, const ImplMember&) {}
void print(TokenBuilder&, const ImplItem&) {}
void print(TokenBuilder&, const ModItem&) {}
void print(TokenBuilder&, const OtherItem&) {}
void print(TokenBuilder&, const Item&) {}
void print(TokenBuilder&, const File&) {}

}  // namespace tfwrap
