// Throughput of the core on large generated Rust sources: lexing, parsing a
// whole file, printing it back, and the full `unsafe_target_feature`
// expansion of a module of functions. Each benchmark runs at 1 MB and 10 MB
// of source so that linear scaling shows as equal MB/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "expand.hpp"
#include "huge_pages.hpp"
#include "lexer/lexer.hpp"
#include "syntax/parse.hpp"
#include "syntax/print.hpp"

namespace {

using namespace tfwrap;

// ---------------------------------------------------------------- generator

/// Appends Rust items in a fixed rotation until the text reaches its target
/// size. Deterministic, so runs are comparable.
class SourceGenerator {
 public:
  explicit SourceGenerator(std::size_t target) : target_(target) { out_.reserve(target + 4096); }

  /// A file of mixed items: functions, structs, enums, traits, impl blocks
  /// and nested modules, with attributes, doc comments and string literals.
  std::string mixed() && {
    out_ += "//! Generated benchmark input.\n#![allow(dead_code, unused_variables)]\n\n";
    for (std::size_t i = 0; out_.size() < target_; ++i) {
      switch (i % 5) {
        case 0: function(i, "    "); break;
        case 1: structure(i); break;
        case 2: impl_block(i); break;
        case 3: module(i); break;
        case 4: trait_and_enum(i); break;
      }
    }
    return std::move(out_);
  }

  /// One module holding only free functions, the input of the expansion.
  std::string functions_in_module() && {
    out_ += "pub mod kernels {\n";
    for (std::size_t i = 0; out_.size() < target_; ++i) function(i, "    ");
    out_ += "}\n";
    return std::move(out_);
  }

 private:
  void line(std::string_view indent, std::string_view text) {
    out_ += indent;
    out_ += text;
    out_ += '\n';
  }
  std::string n(std::size_t i) const { return std::to_string(i); }

  void function(std::size_t i, std::string_view in) {
    line(in, "/// Combines `a` and `b` (item " + n(i) + ").");
    line(in, "#[inline]");
    line(in, "#[allow(clippy::all)]");
    switch (i % 3) {
      case 0:
        line(in, "pub fn combine_" + n(i) +
                     "<'a, T: Copy + Into<u64>, const N: usize>(a: &'a [T; N], b: T, "
                     "mut acc: u64) -> u64");
        line(in, "where");
        line(in, "    T: core::fmt::Debug + Default,");
        line(in, "{");
        line(in, "    let label = \"combine " + n(i) + " \\\"quoted\\\"\\n\";");
        line(in, "    for x in a.iter() { acc = acc.wrapping_add((*x).into()); }");
        line(in, "    acc ^ b.into() ^ label.len() as u64");
        line(in, "}");
        break;
      case 1:
        line(in, "pub(crate) fn scale_" + n(i) + "(xs: &mut [f32], k: f32, _: u8) {");
        line(in, "    let raw = r#\"raw \"text\" " + n(i) + "\"#;");
        line(in, "    for x in xs.iter_mut() { *x *= k * 1.5e-3_f32; }");
        line(in, "    let _ = (raw, 0x_ff_u8, b'x', '\\u{e9}');");
        line(in, "}");
        break;
      default:
        line(in, "fn pick_" + n(i) + "<T>(v: Vec<T>, lo: usize, hi: usize) -> Option<T>");
        line(in, "where T: Clone {");
        line(in, "    v.get(lo.min(hi)).cloned()");
        line(in, "}");
        break;
    }
    out_ += '\n';
  }

  void structure(std::size_t i) {
    line("", "/// A value holder (item " + n(i) + ").");
    line("", "#[derive(Clone, Debug, Default)]");
    line("", "#[cfg_attr(test, derive(PartialEq))]");
    line("", "pub struct Holder" + n(i) + "<T: Clone, const N: usize = 4> {");
    line("", "    /// The values.");
    line("", "    pub values: [T; N],");
    line("", "    name: &'static str,");
    line("", "}");
    out_ += '\n';
  }

  void impl_block(std::size_t i) {
    line("", "impl<T: Clone + Default, const N: usize> Holder" + n(i - 1) + "<T, N>");
    line("", "where");
    line("", "    T: PartialEq,");
    line("", "{");
    line("", "    /// Makes a holder.");
    line("", "    pub fn new(name: &'static str) -> Self {");
    line("", "        Self { values: core::array::from_fn(|_| T::default()), name }");
    line("", "    }");
    line("", "    #[must_use]");
    line("", "    pub fn first(&self) -> &T { &self.values[0] }");
    line("", "    fn set<U: Into<T>>(&mut self, at: usize, v: U) { self.values[at] = v.into(); }");
    line("", "}");
    out_ += '\n';
  }

  void module(std::size_t i) {
    line("", "/// Nested module " + n(i) + ".");
    line("", "pub mod nested_" + n(i) + " {");
    line("", "    use super::*;");
    function(i, "    ");
    line("", "    mod inner {");
    line("", "        #![allow(unused)]");
    line("", "        pub(super) const NAME: &str = \"inner\";");
    function(i + 1, "        ");
    line("", "    }");
    line("", "}");
    out_ += '\n';
  }

  void trait_and_enum(std::size_t i) {
    line("", "pub trait Visit" + n(i) + "<T> { fn visit(&self, t: &T) -> bool; }");
    line("", "#[repr(u8)]");
    line("", "pub enum Kind" + n(i) + " { A = 1, B(u32, String), C { x: i64, y: &'static str } }");
    line("", "static GREETING_" + n(i) + ": &str = \"hello, world\";");
    out_ += '\n';
  }

  std::size_t target_;
  std::string out_;
};

// ---------------------------------------------------------------- fixtures

constexpr std::size_t kMiB = 1 << 20;

/// A generated source and its lexed tokens; built once per size.
struct Input {
  std::string source;
  Arena arena;
  SourceMap map;
  TokenStream tokens;
  SpanId scope{};
};

enum class Shape { Mixed, Functions };

Input& input(Shape shape, std::size_t mib) {
  static std::map<std::pair<Shape, std::size_t>, Input> cache;
  auto [it, fresh] = cache.try_emplace({shape, mib});
  Input& in = it->second;
  if (fresh) {
    SourceGenerator gen(mib * kMiB);
    in.source = shape == Shape::Mixed ? std::move(gen).mixed() : std::move(gen).functions_in_module();
    LexResult lexed = lex(in.source, Edition::E2021, in.arena, in.map);
    if (lexed.error) {
      std::fprintf(stderr, "generated source does not lex: %s at %u:%u\n",
                   lexed.error->message.c_str(), lexed.error->pos.line, lexed.error->pos.column);
      std::abort();
    }
    in.tokens = std::move(lexed.tokens);
    in.scope = in.map.add({});
  }
  return in;
}

void report(benchmark::State& state, const Input& in) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.source.size()));
  state.counters["tokens"] = static_cast<double>(in.tokens.flat_size());
  state.counters["tokens/s"] = benchmark::Counter(
      static_cast<double>(in.tokens.flat_size()), benchmark::Counter::kIsIterationInvariantRate);
}

File parsed_or_die(const Input& in) {
  auto file = parse_file(in.tokens, in.scope);
  if (!file) {
    std::fprintf(stderr, "generated source does not parse: %s\n", file.error().message.c_str());
    std::abort();
  }
  return std::move(file).value();
}

// ---------------------------------------------------------------- benchmarks

/// The lexer as `tfwrap-expand` runs it on a whole file.
void BM_Lex(benchmark::State& state) {
  const Input& in = input(Shape::Mixed, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Arena arena;
    SourceMap map;
    LexResult lexed = cli::lex_on_huge_pages(in.source, Edition::E2021, arena, map);
    benchmark::DoNotOptimize(lexed.tokens.flat_size());
  }
  report(state, in);
}

/// The lexer as `tfwrap-expand --check` runs it: runs of 64 Ki tokens into
/// one vector that each run reuses, so the tokens' memory stays warm.
void BM_LexRuns(benchmark::State& state) {
  const Input& in = input(Shape::Mixed, static_cast<std::size_t>(state.range(0)));
  std::vector<Token> run;
  for (auto _ : state) {
    Arena arena;
    SourceMap map;
    cli::reserve_spans_on_huge_pages(map, in.source);
    TreeLexer lexer(in.source, Edition::E2021, arena, map);
    while (!lexer.done()) {
      run.clear();
      if (!lexer.lex_trees(run, std::size_t{1} << 16)) std::abort();
      benchmark::DoNotOptimize(run.data());
    }
  }
  report(state, in);
}

void BM_Parse(benchmark::State& state) {
  const Input& in = input(Shape::Mixed, static_cast<std::size_t>(state.range(0)));
  parsed_or_die(in);
  for (auto _ : state) {
    auto file = parse_file(in.tokens, in.scope);
    benchmark::DoNotOptimize(file.ok());
  }
  report(state, in);
}

void BM_Print(benchmark::State& state) {
  const Input& in = input(Shape::Mixed, static_cast<std::size_t>(state.range(0)));
  const File file = parsed_or_die(in);
  for (auto _ : state) {
    Arena arena;
    TokenBuilder out(arena, in.scope);
    print(out, file);
    TokenStream printed = std::move(out).finish();
    benchmark::DoNotOptimize(printed.flat_size());
  }
  report(state, in);
}

/// The feature string `"avx2"` as attribute arguments.
struct FeatureArgs {
  Arena arena;
  SourceMap map;
  TokenStream tokens = lex("\"avx2\"", Edition::E2021, arena, map).tokens;
};

bool has_compile_error(const TokenStream& out) {
  const auto flat = out.flat();
  return std::any_of(flat.begin(), flat.end(),
                     [](const Token& t) { return t.is_keyword("compile_error"); });
}

/// The functions of the generated module, each as its own token stream, as
/// the compiler hands them over when every function carries the attribute.
std::vector<TokenStream> functions_of(const Input& in) {
  const auto flat = in.tokens.flat();
  // `pub mod kernels { ... }`: the brace group is the fourth tree.
  const TokenStream content = in.tokens.group_content(3);
  if (flat.size() < 4 || !flat[3].is_group(Delimiter::Brace)) std::abort();
  auto file = parse_file(content, in.scope);
  if (!file) std::abort();
  std::vector<TokenStream> out;
  out.reserve(file->items.size());
  Arena unused;
  for (const Item& item : file->items) {
    TokenBuilder b(unused, in.scope);  // printing copies tokens, it stores no text
    print(b, item);
    out.push_back(std::move(b).finish());
  }
  return out;
}

/// One `#[unsafe_target_feature("avx2")]` call per function: parse, rewrite,
/// emit. Lexing is not included.
void BM_ExpandEachFunction(benchmark::State& state) {
  const Input& in = input(Shape::Functions, static_cast<std::size_t>(state.range(0)));
  const FeatureArgs args;
  const std::vector<TokenStream> functions = functions_of(in);
  for (const TokenStream& fn : functions) {
    Arena arena;
    ExpandContext cx{arena, in.scope};
    if (has_compile_error(unsafe_target_feature(cx, args.tokens, fn))) {
      state.SkipWithError("function expansion reports an error");
      return;
    }
  }
  for (auto _ : state) {
    for (const TokenStream& fn : functions) {
      Arena arena;
      ExpandContext cx{arena, in.scope};
      TokenStream out = unsafe_target_feature(cx, args.tokens, fn);
      benchmark::DoNotOptimize(out.flat_size());
    }
  }
  report(state, in);
  state.counters["functions"] = static_cast<double>(functions.size());
}

/// `#[unsafe_target_feature("avx2")]` on the whole module: one call that
/// parses it, rewrites every function and emits the module.
void BM_ExpandModule(benchmark::State& state) {
  const Input& in = input(Shape::Functions, static_cast<std::size_t>(state.range(0)));
  const FeatureArgs args;
  {
    Arena arena;
    ExpandContext cx{arena, in.scope};
    const TokenStream out = unsafe_target_feature(cx, args.tokens, in.tokens);
    if (has_compile_error(out) || out.flat_size() < in.tokens.flat_size()) {
      state.SkipWithError("module expansion reports an error");
      return;
    }
    state.counters["out_tokens"] = static_cast<double>(out.flat_size());
  }
  for (auto _ : state) {
    Arena arena;
    ExpandContext cx{arena, in.scope};
    TokenStream out = unsafe_target_feature(cx, args.tokens, in.tokens);
    benchmark::DoNotOptimize(out.flat_size());
  }
  report(state, in);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(10)->ArgName("MiB")->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Lex)->Apply(sizes);
BENCHMARK(BM_LexRuns)->Apply(sizes);
BENCHMARK(BM_Parse)->Apply(sizes);
BENCHMARK(BM_Print)->Apply(sizes);
BENCHMARK(BM_ExpandEachFunction)->Apply(sizes);
BENCHMARK(BM_ExpandModule)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
