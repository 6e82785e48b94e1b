#include "compile_errors.hpp"

#include <optional>
#include <string>

#include "syntax/literal.hpp"
#include "syntax/parse_input.hpp"
#include "syntax/walk.hpp"

namespace tfwrap::cli {

namespace {

/// The message of a compile error starting at `tok`, whose level (the
/// trees around it) is `level`; nullopt when none starts there. The seven
/// tokens before the brace group are never groups, so they are consecutive
/// flat entries.
std::optional<std::string> compile_error_at(const Token& tok, std::span<const Token> level) {
  const auto after = static_cast<std::size_t>(level.data() + level.size() - &tok) - 1;
  if (after < 8) return std::nullopt;
  const Token* t = &tok;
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
  struct Finder {
    std::vector<Diagnostic>& found;
    const SourceMap& map;
    void token(const Token& t, std::span<const Token> level) {
      if (auto message = compile_error_at(t, level)) {
        found.push_back({std::move(*message), span_range(map, t.span, (&t)[8].span)});
      }
    }
  };
  walk(flat, Finder{found, map});
  return found;
}

}  // namespace tfwrap::cli
