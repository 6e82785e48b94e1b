#include "compile_errors.hpp"

#include <optional>
#include <string>

#include "syntax/literal.hpp"
#include "syntax/parse_input.hpp"

namespace tfwrap::cli {

namespace {

/// The message of a compile error starting at `flat[i]`, whose enclosing
/// level ends at `level_end`; nullopt when none starts there. The seven
/// tokens before the brace group are never groups, so they are consecutive
/// flat entries.
std::optional<std::string> compile_error_at(std::span<const Token> flat, std::size_t i,
                                            std::size_t level_end) {
  if (i + 7 >= level_end) return std::nullopt;
  const Token* t = &flat[i];
  const bool head = t[0].is_punct(':') && t[1].is_punct(':') && t[2].is_keyword("core") &&
                    t[3].is_punct(':') && t[4].is_punct(':') &&
                    t[5].is_keyword("compile_error") && t[6].is_punct('!');
  if (!head || !t[7].is_group(Delimiter::Brace) || t[7].size != 1) return std::nullopt;
  const Token& literal = t[8];
  if (!is_string_literal(literal)) return std::nullopt;
  auto value = string_literal_value(literal.text);
  return value ? std::move(*value) : std::string(literal.text);
}

}  // namespace

std::vector<Diagnostic> find_compile_errors(std::span<const Token> flat, const SourceMap& map) {
  std::vector<Diagnostic> found;
  std::vector<std::size_t> level_ends;  // explicit: nesting can be deep
  for (std::size_t i = 0; i < flat.size(); ++i) {
    while (!level_ends.empty() && level_ends.back() <= i) level_ends.pop_back();
    const std::size_t level_end = level_ends.empty() ? flat.size() : level_ends.back();
    if (auto message = compile_error_at(flat, i, level_end)) {
      found.push_back({std::move(*message), span_range(map, flat[i].span, flat[i + 8].span)});
    }
    if (flat[i].is_group()) level_ends.push_back(i + flat[i].tree_size());
  }
  return found;
}

}  // namespace tfwrap::cli
