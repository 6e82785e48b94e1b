#!/usr/bin/env python3
r"""Generates the Unicode tables of the lexer:
  src/syntax/unicode_xid.cpp     XID_Start and XID_Continue, what Rust
                                 identifiers are made of;
  src/lexer/unicode_escape.cpp   characters that Rust's `char::escape_debug`
                                 writes as `\u{...}`: not printable (general
                                 category Cc Cf Cs Co Cn Zl Zp Zs, except the
                                 space) or Grapheme_Extend. Doc comments
                                 become string literals escaped that way.

Source of the data, in order of preference:
  1. The Unicode Character Database of the Debian package `unicode-data`
     (/usr/share/unicode/): DerivedCoreProperties.txt lists XID_Start,
     XID_Continue and Grapheme_Extend directly, UnicodeData.txt gives the
     general categories. The committed tables were generated from these
     files (Unicode 15.0.0).
  2. Otherwise Python's `unicodedata` categories, following UAX #31:
       ID_Start    = Lu Ll Lt Lm Lo Nl + Other_ID_Start
                     - Pattern_Syntax - Pattern_White_Space
       ID_Continue = ID_Start + Mn Mc Nd Pc + Other_ID_Continue - Pattern_*
     with the NFKC closure adjustments that turn ID_* into XID_*, and
     Grapheme_Extend approximated as Mn Me.

Usage: gen_unicode_xid.py [UCD_DIR] [SRC_DIR]
  (defaults: /usr/share/unicode and src/ next to this script; the tables go
  to SRC_DIR/syntax and SRC_DIR/lexer)
"""

import os
import sys
import unicodedata

DEFAULT_UCD = "/usr/share/unicode"


def read_derived_core_properties(path):
    props = {"XID_Start": set(), "XID_Continue": set(), "Grapheme_Extend": set()}
    version = "unknown"
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("# DerivedCoreProperties-"):
                version = line.split("-", 1)[1].split(".txt")[0]
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cps, prop = (p.strip() for p in line.split(";")[:2])
            if prop not in props:
                continue
            if ".." in cps:
                lo, hi = (int(x, 16) for x in cps.split(".."))
            else:
                lo = hi = int(cps, 16)
            props[prop].update(range(lo, hi + 1))
    return props, version


def read_categories(path):
    """General category of every assigned code point (Cn is left out)."""
    cats = {}
    first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            cp, name, cat = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = cp
                continue
            if name.endswith(", Last>"):
                for c in range(first, cp + 1):
                    cats[c] = cat
                continue
            cats[cp] = cat
    return cats


# Property lists from PropList.txt that unicodedata does not expose (Unicode 14/15).
OTHER_ID_START = {0x1885, 0x1886, 0x2118, 0x212E, 0x309B, 0x309C}
OTHER_ID_CONTINUE = {0x00B7, 0x0387, 0x1369, 0x136A, 0x136B, 0x136C, 0x136D,
                     0x136E, 0x136F, 0x1370, 0x1371, 0x19DA}
PATTERN_WHITE_SPACE = {0x9, 0xA, 0xB, 0xC, 0xD, 0x20, 0x85, 0x200E, 0x200F, 0x2028, 0x2029}


def is_pattern_syntax(cp):
    # Pattern_Syntax is stable: ASCII punctuation plus a fixed set of blocks.
    ranges = [(0x21, 0x2F), (0x3A, 0x40), (0x5B, 0x5E), (0x60, 0x60), (0x7B, 0x7E),
              (0xA1, 0xA7), (0xA9, 0xA9), (0xAB, 0xAC), (0xAE, 0xAE), (0xB0, 0xB1),
              (0xB6, 0xB6), (0xBB, 0xBB), (0xBF, 0xBF), (0xD7, 0xD7), (0xF7, 0xF7),
              (0x2010, 0x2027), (0x2030, 0x203E), (0x2041, 0x2053), (0x2055, 0x205E),
              (0x2190, 0x245F), (0x2500, 0x2775), (0x2794, 0x2BFF), (0x2E00, 0x2E7F),
              (0x3001, 0x3003), (0x3008, 0x3020), (0x3030, 0x3030), (0xFD3E, 0xFD3F),
              (0xFE45, 0xFE46)]
    return any(lo <= cp <= hi for lo, hi in ranges)


def derive_from_unicodedata():
    id_start, id_continue, extend = set(), set(), set()
    cats = {}
    for cp in range(0x110000):
        cat = unicodedata.category(chr(cp))
        if cat != "Cn":
            cats[cp] = cat
        if cat in ("Mn", "Me"):
            extend.add(cp)
        if cp in PATTERN_WHITE_SPACE or is_pattern_syntax(cp):
            continue
        start = cat in ("Lu", "Ll", "Lt", "Lm", "Lo", "Nl") or cp in OTHER_ID_START
        if start:
            id_start.add(cp)
        if start or cat in ("Mn", "Mc", "Nd", "Pc") or cp in OTHER_ID_CONTINUE:
            id_continue.add(cp)

    # XID_*: keep only characters whose NFKC form is still an identifier piece.
    def closed(cp, first):
        norm = unicodedata.normalize("NFKC", chr(cp))
        if not norm:
            return False
        head, tail = ord(norm[0]), [ord(c) for c in norm[1:]]
        ok_head = head in (id_start if first else id_continue)
        return ok_head and all(c in id_continue for c in tail)

    props = {
        "XID_Start": {cp for cp in id_start if closed(cp, True)},
        "XID_Continue": {cp for cp in id_continue if closed(cp, False)},
        "Grapheme_Extend": extend,
    }
    return props, cats, f"Python unicodedata {unicodedata.unidata_version}"


def to_ranges(cps):
    out = []
    for cp in sorted(cps):
        if out and out[-1][1] + 1 == cp:
            out[-1][1] = cp
        else:
            out.append([cp, cp])
    return out


def emit_table(name, cps):
    lines = [f"constexpr CodeRange {name}[] = {{"]
    row = []
    for lo, hi in to_ranges(cps):
        row.append(f"{{0x{lo:X}, 0x{hi:X}}},")
        if len(row) == 4:
            lines.append("    " + " ".join(row))
            row = []
    if row:
        lines.append("    " + " ".join(row))
    lines.append("};")
    return "\n".join(lines)


PRELUDE = """// Generated by scripts/gen_unicode_xid.py from {source}. Do not edit.
#include "{folder}/{header}"

#include "syntax/code_ranges.hpp"

namespace tfwrap {{

namespace {{

{tables}

}}  // namespace

{functions}

}}  // namespace tfwrap
"""

XID_FUNCTIONS = """bool is_xid_start(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return in_ranges(kXidStart, c);
}

bool is_xid_continue(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return in_ranges(kXidContinue, c);
}"""

ESCAPE_FUNCTIONS = """bool is_debug_escaped(char32_t c) {
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  return in_ranges(kDebugEscaped, c);
}"""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ucd = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_UCD
    src_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "src")
    dcp = os.path.join(ucd, "DerivedCoreProperties.txt")
    data = os.path.join(ucd, "UnicodeData.txt")
    if os.path.exists(dcp) and os.path.exists(data):
        props, version = read_derived_core_properties(dcp)
        cats = read_categories(data)
        source = f"the Unicode {version} character database"
    else:
        props, cats, source = derive_from_unicodedata()

    # ASCII is decided inline by the lookups; the tables hold the rest.
    def non_ascii(cps):
        return {cp for cp in cps if cp >= 0x80}

    unprintable = {cp for cp in range(0x80, 0x110000)
                   if cats.get(cp, "Cn") in ("Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs")}
    escaped = unprintable | non_ascii(props["Grapheme_Extend"])

    files = {
        "syntax/unicode_xid": ("unicode_xid.hpp", "\n\n".join([
            emit_table("kXidStart", non_ascii(props["XID_Start"])),
            emit_table("kXidContinue", non_ascii(props["XID_Continue"]))]), XID_FUNCTIONS),
        "lexer/unicode_escape": ("unicode_escape.hpp", emit_table("kDebugEscaped", escaped),
                           ESCAPE_FUNCTIONS),
    }
    for name, (header, tables, functions) in files.items():
        folder = os.path.dirname(name)
        with open(os.path.join(src_dir, name + ".cpp"), "w", encoding="utf-8") as f:
            f.write(PRELUDE.format(source=source, folder=folder, header=header, tables=tables,
                                   functions=functions))


if __name__ == "__main__":
    main()
