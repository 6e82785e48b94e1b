// The core's own work per function, through the bridge as the Rust shim
// drives it but without rustc: the fake shim (tests/support/fake_shim.*)
// encodes the input and answers the content requests. Run under callgrind by
// benches/core_per_call.sh, which collects `expand_all` only.
//
//   core_per_call F FILE   one `tfwrap_expand` per item of FILE
//   core_per_call M FILE   one `tfwrap_expand` on FILE, a single module
//
// Prints the number of calls and a hash of all their outputs, so that two
// builds can be checked to expand alike.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_shim.hpp"
#include "lexer/lexer.hpp"

namespace {

using namespace tfwrap;

std::string slurp(const char* path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

/// The top-level items of `stream`: each ends at a brace group.
std::vector<TokenStream> items_of(const TokenStream& stream) {
  std::vector<TokenStream> items;
  const auto flat = stream.flat();
  std::uint32_t start = 0;
  for (std::uint32_t i = 0; i < flat.size(); i += flat[i].tree_size()) {
    if (flat[i].is_group(Delimiter::Brace)) {
      items.push_back(stream.slice(start, i + flat[i].tree_size()));
      start = i + flat[i].tree_size();
    }
  }
  return items;
}

}  // namespace

/// The measured part: one fake shim and one expansion per item.
extern "C" __attribute__((noinline)) std::uint64_t expand_all(
    const std::vector<TokenStream>& items, const TokenStream& args, std::uint32_t spans) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const TokenStream& item : items) {
    fuzz::FakeShim shim(spans);
    const auto call = shim.expand(TFWRAP_UNSAFE_TARGET_FEATURE, args, item);
    if (call.code != TFWRAP_OK) std::fprintf(stderr, "code %d\n", call.code);
    for (const std::uint8_t byte : call.output) hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash;
}

int main(int argc, char** argv) {
  if (argc != 3 || (argv[1][0] != 'F' && argv[1][0] != 'M')) {
    std::fprintf(stderr, "usage: core_per_call F|M FILE\n");
    return 2;
  }
  const std::string text = slurp(argv[2]);
  const std::string args_text = "\"avx2\"";
  Arena arena;
  SourceMap map;
  const auto args = lex(args_text, Edition::E2021, arena, map);
  const auto all = lex(text, Edition::E2021, arena, map);
  if (args.error || all.error) {
    std::fprintf(stderr, "cannot lex the input\n");
    return 1;
  }
  const std::vector<TokenStream> items =
      argv[1][0] == 'M' ? std::vector<TokenStream>{all.tokens} : items_of(all.tokens);
  const std::uint64_t hash = expand_all(items, args.tokens, 1u << 22);
  std::printf("%zu calls, output hash %016llx\n", items.size(),
              static_cast<unsigned long long>(hash));
  return 0;
}
