/*
 * Runs tables of inputs through classify_literal, string_literal_value and the two XID predicates,
 * and compares each result with the one written in the row. Each area pairs a row struct and its
 * PrintTo with an empty fixture and one TEST_P body, and the INSTANTIATE blocks feed rows into
 * that body. Rows share no state and may run in any order. Covering a new input normally means
 * adding a row, not a test.
 */
#include "syntax/literal.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "syntax/unicode_xid.hpp"

namespace tfwrap {
namespace {

// The views point at string literals, which live for the whole program, so rows can be copied
// freely. A view built from a plain literal ends at the first NUL, so text with an embedded NUL
// would need an explicit length.
struct ClassifyCase {
  std::string_view text;
  LiteralKind kind;
  // Left out of a row, this stays empty and is still checked: the row then asserts that no suffix
  // is reported, which also holds for the Invalid rows.
  std::string_view suffix = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. Without it a failing row would be shown as a raw byte dump instead of the literal.
void PrintTo(const ClassifyCase& c, std::ostream* os) { *os << c.text; }

// GoogleTest numbers the rows by position within each instantiation, as in
// Strings/ClassifyLiteral.KindAndSuffix/0. Inserting a row in the middle renumbers those after it,
// which matters to a test filter that names an index.
class ClassifyLiteral : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyLiteral, KindAndSuffix) {
  const ClassifyCase& c = GetParam();
  const LiteralInfo info = classify_literal(c.text);
  EXPECT_EQ(info.kind, c.kind) << c.text;
  EXPECT_EQ(info.suffix, c.suffix) << c.text;
}

// Raw forms close only on a quote followed by as many hashes as opened them: in br##"a"#"## the
// second quote has one hash and is content, the third has two and ends the literal. A backslash
// escapes nothing there, so r"a\" is complete. After a string the underscore belongs to the
// suffix, giving _ü.
INSTANTIATE_TEST_SUITE_P(
    Strings, ClassifyLiteral,
    testing::Values(
        ClassifyCase{.text = R"("")", .kind = LiteralKind::Str},
        ClassifyCase{.text = R"("a\"b")", .kind = LiteralKind::Str},
        ClassifyCase{.text = R"("\\")", .kind = LiteralKind::Str},
        ClassifyCase{.text = R"("x"suf)", .kind = LiteralKind::Str, .suffix = "suf"},
        ClassifyCase{.text = R"("é"_ü)", .kind = LiteralKind::Str, .suffix = "_ü"},
        // Invalid escapes still have the shape of a string; the value says no.
        ClassifyCase{.text = R"("\q")", .kind = LiteralKind::Str},
        ClassifyCase{.text = R"(r"a\")", .kind = LiteralKind::RawStr},
        ClassifyCase{.text = R"(r#"a"b"#)", .kind = LiteralKind::RawStr},
        ClassifyCase{.text = R"(r###"a"##b"###)", .kind = LiteralKind::RawStr},
        ClassifyCase{.text = R"(r#"a"#x)", .kind = LiteralKind::RawStr, .suffix = "x"},
        ClassifyCase{.text = R"(b"ab")", .kind = LiteralKind::ByteStr},
        ClassifyCase{.text = R"(br"a")", .kind = LiteralKind::RawByteStr},
        ClassifyCase{.text = R"(br##"a"#"##)", .kind = LiteralKind::RawByteStr},
        ClassifyCase{.text = R"(c"ab")", .kind = LiteralKind::CStr},
        ClassifyCase{.text = R"(cr#"a"#)", .kind = LiteralKind::RawCStr},
        ClassifyCase{.text = "'a'", .kind = LiteralKind::Char},
        ClassifyCase{.text = "'\\''", .kind = LiteralKind::Char},
        ClassifyCase{.text = "'\\u{1F600}'", .kind = LiteralKind::Char},
        ClassifyCase{.text = "'😀'", .kind = LiteralKind::Char},
        ClassifyCase{.text = "'a'x", .kind = LiteralKind::Char, .suffix = "x"},
        ClassifyCase{.text = "b'a'", .kind = LiteralKind::Byte},
        ClassifyCase{.text = "b'\\x7f'", .kind = LiteralKind::Byte},
        ClassifyCase{.text = "b'\\''", .kind = LiteralKind::Byte}));

// Digits are consumed before a suffix is looked for, and underscores count among them: 1_usize
// yields usize, not _usize. In hex, e and f are digits, so 0x1e3 has no exponent and 0xfff no
// suffix, while the u in 0x1F_u8 ends the digits. An f32 suffix alone makes 2f32 a Float, without
// dot or exponent.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ClassifyLiteral,
    testing::Values(
        ClassifyCase{.text = "0", .kind = LiteralKind::Integer},
        ClassifyCase{.text = "1_000", .kind = LiteralKind::Integer},
        ClassifyCase{.text = "1u8", .kind = LiteralKind::Integer, .suffix = "u8"},
        ClassifyCase{.text = "1_usize", .kind = LiteralKind::Integer, .suffix = "usize"},
        ClassifyCase{.text = "0x1F_u8", .kind = LiteralKind::Integer, .suffix = "u8"},
        ClassifyCase{.text = "0xfff", .kind = LiteralKind::Integer},
        ClassifyCase{.text = "0x1e3", .kind = LiteralKind::Integer},
        ClassifyCase{.text = "0o17i64", .kind = LiteralKind::Integer, .suffix = "i64"},
        ClassifyCase{.text = "0b1010_1010", .kind = LiteralKind::Integer},
        ClassifyCase{.text = "-5i32", .kind = LiteralKind::Integer, .suffix = "i32"},
        ClassifyCase{.text = "1.0", .kind = LiteralKind::Float},
        ClassifyCase{.text = "1.", .kind = LiteralKind::Float},
        ClassifyCase{.text = "1e10", .kind = LiteralKind::Float},
        ClassifyCase{.text = "1E+3", .kind = LiteralKind::Float},
        ClassifyCase{.text = "1e_3", .kind = LiteralKind::Float},
        ClassifyCase{.text = "1.0e-3f64", .kind = LiteralKind::Float, .suffix = "f64"},
        ClassifyCase{.text = "2f32", .kind = LiteralKind::Float, .suffix = "f32"},
        ClassifyCase{.text = "2.5_f32", .kind = LiteralKind::Float, .suffix = "f32"},
        ClassifyCase{.text = "-0.5", .kind = LiteralKind::Float},
        // An `e` without exponent digits starts a suffix.
        ClassifyCase{.text = "1else", .kind = LiteralKind::Integer, .suffix = "else"}));

// Several rows sit one character away from an accepted form. "a\" fails because the escaped quote
// cannot close it, and r#"a" lacks its closing hash. A lone underscore is no suffix although _ü is
// one, and 1.x fails although 1. is a Float. The whole text must be used up, so a trailing -
// spoils 1u8-.
INSTANTIATE_TEST_SUITE_P(
    NotLiterals, ClassifyLiteral,
    testing::Values(ClassifyCase{.text = "", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "abc", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "\"abc", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "\"a\\\"", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "r#\"a\"", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "r#a", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "''", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "'ab'", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "'a", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "\"a\"-", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "\"a\"1", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "\"a\"_", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "\"a\"r#x", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "x\"a\"", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "0x", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "0o8", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "1.x", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "1..2", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "1u8-", .kind = LiteralKind::Invalid},
                    ClassifyCase{.text = "-", .kind = LiteralKind::Invalid}));

struct ValueCase {
  std::string_view text;
  // An empty optional means the literal is rejected, which differs from an empty string: the
  // literal "" must give a present value of length zero.
  std::optional<std::string> value;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.text; }

class StringValue : public testing::TestWithParam<ValueCase> {};

// Comparing whole optionals lets one assertion cover both outcomes: a value where rejection is
// expected fails, and so does the reverse.
TEST_P(StringValue, ResolvesEscapes) {
  const ValueCase& c = GetParam();
  EXPECT_EQ(string_literal_value(c.text), c.value) << c.text;
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Escapes, StringValue,
    testing::Values(
        ValueCase{.text = R"("avx2")", .value = "avx2"},
        ValueCase{.text = R"("")", .value = ""},
        ValueCase{.text = R"("a\nb\rc\td")", .value = "a\nb\rc\td"},
        ValueCase{.text = R"("\\ \' \"")", .value = "\\ ' \""},
        ValueCase{.text = R"("a\0b")", .value = "a\0b"s},
        ValueCase{.text = R"("\x41\x7F\x00")", .value = "A\x7f\0"s},
        ValueCase{.text = R"("\u{41}\u{e9}\u{1F600}")", .value = "Aé😀"},
        ValueCase{.text = R"("\u{1_F6_00}")", .value = "😀"},
        ValueCase{.text = R"("\u{00_0041}")", .value = "A"},
        ValueCase{.text = R"("\u{10FFFF}")", .value = "\U0010FFFF"},
        ValueCase{.text = "\"é and 😀 stay\"", .value = "é and 😀 stay"},
        ValueCase{.text = R"("a"suffix)", .value = "a"},
        ValueCase{.text = "\"line\nbreak\"", .value = "line\nbreak"},
        ValueCase{.text = "\"crlf\r\nbreak\"", .value = "crlf\nbreak"}));

// In these C++ literals \\\n is a backslash followed by a real line break. The skip runs over
// spaces, tabs and further line breaks, CRLF included, until other text or the closing quote.
INSTANTIATE_TEST_SUITE_P(
    LineContinuation, StringValue,
    testing::Values(ValueCase{.text = "\"a\\\n    b\"", .value = "ab"},
                    ValueCase{.text = "\"a\\\n \t\n\r\n  b\"", .value = "ab"},
                    ValueCase{.text = "\"a\\\r\n  b\"", .value = "ab"},
                    ValueCase{.text = "\"a\\\n\"", .value = "a"},
                    // Only the whitespace directly after the break is skipped.
                    ValueCase{.text = "\"a\\\n  b  c\"", .value = "ab  c"}));

// Escapes stay as written, so \n remains two characters, but line endings are still normalised:
// CRLF turns into LF and a carriage return on its own rejects the literal.
INSTANTIATE_TEST_SUITE_P(
    Raw, StringValue,
    testing::Values(ValueCase{.text = R"(r"a\nb")", .value = R"(a\nb)"},
                    ValueCase{.text = R"(r#"say "hi""#)", .value = R"(say "hi")"},
                    ValueCase{.text = R"(r##"a"#b"##)", .value = R"(a"#b)"},
                    ValueCase{.text = "r\"a\r\nb\"", .value = "a\nb"},
                    ValueCase{.text = "r\"a\rb\"", .value = std::nullopt}));

// Many rows lie just past a limit: \x80 follows the accepted \x7F, 110000 follows 10FFFF, and
// 1234567 has seven digits where six are allowed. D800 is within range but is a surrogate, not a
// character. An underscore may separate digits but not lead them, hence the failure of _41.
INSTANTIATE_TEST_SUITE_P(
    Rejected, StringValue,
    testing::Values(ValueCase{.text = R"("\q")", .value = std::nullopt},
                    ValueCase{.text = R"("\x80")", .value = std::nullopt},
                    ValueCase{.text = R"("\x4")", .value = std::nullopt},
                    ValueCase{.text = R"("\xZZ")", .value = std::nullopt},
                    ValueCase{.text = R"("\u41")", .value = std::nullopt},
                    ValueCase{.text = R"("\u{}")", .value = std::nullopt},
                    ValueCase{.text = R"("\u{_41}")", .value = std::nullopt},
                    ValueCase{.text = R"("\u{1234567}")", .value = std::nullopt},
                    ValueCase{.text = R"("\u{110000}")", .value = std::nullopt},
                    ValueCase{.text = R"("\u{D800}")", .value = std::nullopt},
                    ValueCase{.text = R"("\u{41")", .value = std::nullopt},
                    ValueCase{.text = "\"a\rb\"", .value = std::nullopt},
                    ValueCase{.text = R"("unterminated)", .value = std::nullopt},
                    // Only plain and raw strings have a string value.
                    ValueCase{.text = R"(b"avx2")", .value = std::nullopt},
                    ValueCase{.text = R"(c"avx2")", .value = std::nullopt},
                    ValueCase{.text = "'a'", .value = std::nullopt},
                    ValueCase{.text = "1", .value = std::nullopt}));

struct XidCase {
  char32_t c;
  bool start;
  bool cont;
};

// The cast makes the stream print a number, since C++20 deletes the narrow stream operator for
// char32_t. For é the output is U+e9, without zero padding.
void PrintTo(const XidCase& c, std::ostream* os) { *os << "U+" << std::hex << static_cast<unsigned>(c.c); }

class XidClasses : public testing::TestWithParam<XidCase> {};

TEST_P(XidClasses, StartAndContinue) {
  const XidCase& c = GetParam();
  // The code point is appended in decimal here, so a failure for U+00B7 shows 183 next to the
  // hexadecimal form from PrintTo.
  EXPECT_EQ(is_xid_start(c.c), c.start) << static_cast<unsigned>(c.c);
  EXPECT_EQ(is_xid_continue(c.c), c.cont) << static_cast<unsigned>(c.c);
}

// In each row a start character is also a continue character. Underscore is continue only, so code
// that accepts names like _ü has to allow the leading underscore separately. The rows above U+FFFF
// would expose truncation to 16 bits: U+E0100 would become U+0100, a letter that can start an
// identifier. U+10FFFF is the last code point and checks the upper end of the lookup.
INSTANTIATE_TEST_SUITE_P(
    Table, XidClasses,
    testing::Values(XidCase{.c = U'a', .start = true, .cont = true},
                    XidCase{.c = U'Z', .start = true, .cont = true},
                    XidCase{.c = U'_', .start = false, .cont = true},
                    XidCase{.c = U'7', .start = false, .cont = true},
                    XidCase{.c = U'-', .start = false, .cont = false},
                    XidCase{.c = U'é', .start = true, .cont = true},
                    XidCase{.c = U'ß', .start = true, .cont = true},
                    XidCase{.c = U'Ж', .start = true, .cont = true},
                    XidCase{.c = U'中', .start = true, .cont = true},
                    XidCase{.c = U'\u0301', .start = false, .cont = true},  // combining acute
                    XidCase{.c = U'\u0660', .start = false, .cont = true},  // Arabic-Indic zero
                    XidCase{.c = U'\u00B7', .start = false, .cont = true},  // middle dot
                    XidCase{.c = U'\u2118', .start = true, .cont = true},   // Other_ID_Start
                    XidCase{.c = U'\u037A', .start = false, .cont = false},  // NFKC breaks it
                    XidCase{.c = U'€', .start = false, .cont = false},
                    XidCase{.c = U'😀', .start = false, .cont = false},
                    XidCase{.c = U'\u00A0', .start = false, .cont = false},
                    XidCase{.c = U'\U00020000', .start = true, .cont = true},  // CJK ext. B
                    XidCase{.c = U'\U000E0100', .start = false, .cont = true},  // variation sel.
                    XidCase{.c = U'\U0010FFFF', .start = false, .cont = false}));

}  // namespace
}  // namespace tfwrap
