#include "huge_pages.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tfwrap::cli {

void advise_huge_pages(std::span<const std::byte> block) {
#if defined(MADV_HUGEPAGE)
  // A large table is written once from start to end, so 2 MiB pages mean a
  // fault per 2 MiB instead of one per 4 KiB. Blocks under 32 MiB are left
  // alone: glibc serves those again from memory the process has freed (its
  // mmap threshold grows up to that size), and advising that memory was
  // measured to slow lexing down.
  constexpr std::size_t kLarge = std::size_t{32} << 20;
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (block.size() < kLarge) return;
  const auto data = reinterpret_cast<std::uintptr_t>(block.data());
  const auto begin = (data + kHuge - 1) & ~(kHuge - 1);
  const auto end = (data + block.size()) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
#endif
}

void reserve_spans_on_huge_pages(SourceMap& map, std::string_view source) {
  // Reserved before the lexer starts, so that its own reservation finds the
  // room there and the advised table is the one it fills.
  map.reserve(expected_tokens(source));
  advise_huge_pages(map.table_storage());
}

LexResult lex_on_huge_pages(std::string_view source, Edition edition, Arena& arena, SourceMap& map) {
  reserve_spans_on_huge_pages(map, source);
  std::vector<Token> tokens;
  tokens.reserve(expected_tokens(source));
  advise_huge_pages(std::as_bytes(std::span(tokens.data(), tokens.capacity())));
  TreeLexer lexer(source, edition, arena, map);
  if (!lexer.lex_trees(tokens, SIZE_MAX)) return {{}, lexer.error()};
  return {TokenStream(std::move(tokens)), std::nullopt};
}

}  // namespace tfwrap::cli
