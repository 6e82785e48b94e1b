#include "syntax/tree.hpp"

namespace tfwrap {

std::optional<SpanId> item_span(const Item&) { return std::nullopt; }

Attributes* item_attrs(Item&) { return nullptr; }

}  // namespace tfwrap
