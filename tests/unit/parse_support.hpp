// Helpers for the parser and printer tests.
#pragma once

#include <algorithm>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support.hpp"
#include "syntax/print.hpp"

namespace tfwrap::testing {

/// `*node`, for a node of a kind the test expects (`item.as_fn()`, ...): one
/// of another kind throws, which fails the test where `*` would crash it.
template <class Node>
Node& expect_node(Node* node) {
  if (node == nullptr) throw std::logic_error("the node is of another kind");
  return *node;
}

/// The first place where two flat runs differ in any field a token carries
/// (kind, text, spacing, delimiter, spans, group size), or "" if they are equal.
inline std::string token_difference(std::span<const Token> expected, std::span<const Token> actual) {
  const std::size_t n = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Token& e = expected[i];
    const Token& a = actual[i];
    const bool same = e.kind == a.kind && e.delimiter == a.delimiter && e.spacing == a.spacing &&
                      e.raw == a.raw && e.punct == a.punct && e.text == a.text &&
                      e.span == a.span && e.close_span == a.close_span &&
                      e.entire_span == a.entire_span && e.size == a.size;
    if (!same) {
      std::ostringstream out;
      out << "token " << i << " differs: expected `" << (e.is_punct() ? std::string(1, e.punct) : std::string(e.text))
          << "` span " << static_cast<unsigned>(e.span) << ", got `"
          << (a.is_punct() ? std::string(1, a.punct) : std::string(a.text)) << "` span "
          << static_cast<unsigned>(a.span);
      return out.str();
    }
  }
  if (expected.size() != actual.size()) {
    return "lengths differ: expected " + std::to_string(expected.size()) + " tokens, got " +
           std::to_string(actual.size());
  }
  return "";
}

inline std::string token_difference(const TokenStream& expected, const TokenStream& actual) {
  return token_difference(expected.flat(), actual.flat());
}

/// A node printed into a fresh stream; new tokens get `call_site`.
template <class Node>
TokenStream printed(Source& src, const Node& node, SpanId call_site = SpanId{}) {
  TokenBuilder out(src.arena(), call_site);
  print(out, node);
  return std::move(out).finish();
}

/// `line:column` of a span's start, for comparing error positions.
inline std::string position(const Source& src, SpanId span) {
  const SourcePos p = src.begin(span);
  return std::to_string(p.line) + ":" + std::to_string(p.column);
}

}  // namespace tfwrap::testing
