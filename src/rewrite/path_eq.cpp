/*
 * Splits the expected text at each "::" and compares the pieces with the path's segments in order,
 * stopping at the first difference.
 */
#include "rewrite/path_eq.hpp"

namespace tfwrap {

bool is_path_eq(const Path& path, std::string_view expected) {
  std::size_t segment = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t sep = expected.find("::", start);
    const std::string_view piece =
        expected.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    if (segment >= path.segments.size()) return false;
    const PathSegment& seg = path.segments[segment];
    if (!seg.arguments.empty() || !ident_prints_as(seg.ident, piece)) return false;
    ++segment;
    if (sep == std::string_view::npos) break;
    start = sep + 2;
  }
  // Rejects a longer path: `a::b::c` against "a::b" leaves the loop with `segment` 2 of 3.
  return segment == path.segments.size();
}

}  // namespace tfwrap
