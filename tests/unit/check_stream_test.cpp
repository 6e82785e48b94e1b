// `--check` goes into a module whose braces are still open at a run's end
// and streams its items. With runs of a few tokens the runs end everywhere,
// inside modules at every depth; the report must be the one of the whole
// file lexed as a single run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check.hpp"

namespace tfwrap::cli {
namespace {

std::string pos(SourcePos p) { return std::to_string(p.line) + ":" + std::to_string(p.column); }

/// Everything the check reports, as one comparable text.
std::string report_text(const SourceFile& file, std::size_t run_tokens) {
  const CheckReport r = check_file(file, Edition::E2021, run_tokens);
  std::string out;
  if (r.lex_error) out += "lex error " + r.lex_error->message + " at " + pos(r.lex_error->pos) + "\n";
  if (r.problem) {
    out += r.problem->message + " at " + pos(r.problem->range.begin) + "-" + pos(r.problem->range.end) + "\n";
  }
  if (r.parsed) out += format_stats(r.stats);
  return out.empty() ? "nothing\n" : out;
}

/// A run that holds the whole file: every token is at least a byte.
std::size_t whole_file_run(const SourceFile& file) { return file.text().size() + 1; }

std::string nested_modules(int depth, const std::string& inside) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "mod m" + std::to_string(i) + " {\n";
  text += inside;
  for (int i = 0; i < depth; ++i) text += "}\n";
  return text;
}

struct StreamCase {
  const char* name;
  std::string source;
  /// What the report starts with ("items" when the file passes), or empty
  /// when only agreement is checked.
  std::string expect;
};

const std::string kItems =
    "#![allow(dead_code)]\n"
    "//! Inner doc.\n"
    "/// Outer doc.\n"
    "#[cfg(test)]\n"
    "pub(crate) mod tests {\n"
    "    #![allow(unused)]\n"
    "    use super::*;\n"
    "    mod decl;\n"
    "    unsafe mod u { fn x() {} }\n"
    "    #[inline] pub fn f<'a, T: Clone>(x: &'a T) -> T where T: Copy { x.clone() }\n"
    "    fn bodiless();#[doc = \"glued\"] fn after() {}\n"
    "    macro_rules! m { ($e:expr) => { $e }; }\n"
    "    macro two($x:ident) { $x }\n"
    "    m!(1);\n"
    "    impl S { fn g(&self) {} }\n"
    "    struct S;\n"
    "    mod inner { mod deeper { mod empty {} fn é() -> u8 { 0 } } }\n"
    "}\n"
    "fn top() {}\n";

std::vector<StreamCase> stream_cases() {
  return {
      {"items of every kind", kItems, "items 19 structured 17 raw 2\n"},
      {"modules nested deep",
       nested_modules(12, "fn a(x: u8) -> u8 { x }\nfn b() {}\n") + "fn c() {}\n", "items 15 structured 15 raw 0\n"},
      {"parse error deep inside nested modules",
       nested_modules(6, "fn a() {}\nfn b() {}\nfn c() -> {}\n"),
       "expected type at 9:11-9:12\n"},
      {"parse error at the end of a module's items",
       nested_modules(3, "fn a() {}\npub\n"),
       "unexpected end of input, expected one of"},
      {"parse error in the head of an open module",
       "mod a {\n    pub(in) mod b {\n        fn f() {}\n        fn g() {}\n    }\n}\n", ""},
      {"inner attribute after items", nested_modules(2, "fn a() {}\n#![x]\n"), ""},
      {"difference after nested modules",
       nested_modules(4, "fn a() {}\nfn b();#[x] fn c() {}\n") + "fn d();#[x] fn e() {}\n",
       "printing as text changed the spacing of `;`: source joint, printed alone at 11:7-11:8\n"},
      {"lexing error after a parse error in a module",
       nested_modules(2, "fn a() -> {}\n") + "fn b() { 'ab' }\n", "lex error"},
      {"unclosed module", "mod a {\n    mod b {\n        fn f() {}\n    }\n", "lex error unclosed delimiter `{` at 1:7"},
      {"modules past the nesting limit", nested_modules(257, "fn a() {}\n"), "nesting too deep at 258:1-258:3\n"},
      {"modules at the nesting limit", nested_modules(256, "fn a() {}\n"), "items 257 "},
  };
}

TEST(CheckStream, SmallRunsReportWhatTheWholeFileReports) {
  for (const StreamCase& c : stream_cases()) {
    SCOPED_TRACE(c.name);
    const SourceFile file("case.rs", c.source);
    const std::string whole = report_text(file, whole_file_run(file));
    if (!c.expect.empty()) {
      EXPECT_EQ(whole.substr(0, c.expect.size()), c.expect) << whole;
    }
    for (const std::size_t run : {1, 2, 3, 5, 8, 13, 29, 64}) {
      EXPECT_EQ(report_text(file, run), whole) << "runs of " << run << " tokens";
    }
  }
}

}  // namespace
}  // namespace tfwrap::cli
