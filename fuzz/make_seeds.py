#!/usr/bin/env python3
"""Writes the seed corpus: small Rust snippets for the text modes and flat
buffers for the bridge mode (see tests/support/harness.hpp for the input
layout). Inputs the fuzzer found are kept beside them as `finding_*`."""
import pathlib
import re
import struct

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE / "corpus"

ITEMS = {
    "generic_fn": 'fn add<T: Copy + Into<u64>>(a: T, b: T) -> u64 where T: Default { a.into() + b.into() }',
    "impl_block": "impl<'a, T> Foo<'a, T> where T: Clone {\n    pub fn get(&self) -> &T { &self.0 }\n"
                  "    fn set(&mut self, v: T) { self.0 = v; }\n    fn boxed(self: Box<Self>) {}\n}",
    "module": "pub mod simd {\n    #![allow(dead_code)]\n    use core::arch::x86_64::*;\n    pub fn f() {}\n"
              "    mod inner { fn g(_: u8, (a, b): (u8, u8)) {} impl S { fn h(&self) {} } }\n}",
    "attrs_docs": '/// Adds one.\n/** Block doc. */\n#[inline]\n#[cfg(target_arch = "x86_64")]\n'
                  '#[doc = "more"]\npub(crate) fn f(x: u8) -> u8 {\n    //! inner doc\n    #![allow(unused)]\n    x + 1\n}',
    "unsafe_fn": "pub unsafe fn u(p: *const u8) -> u8 { *p }",
    "lifetimes": "fn it<'a>(x: &'a [u32; 4], _: u8) -> impl Iterator<Item = &'a u32> + 'a {\n"
                 "    x.iter().skip(1_000u32 as usize).map(|y| y)\n}",
    "async_dyn": "async fn a(f: &dyn Fn(u8) -> u8) -> Box<dyn Send + 'static> { todo!() }",
    "raw_idents": "fn r#match(r#type: u8, mut x: u16, ref y: u32) -> u8 { r#type }",
    "const_generic": "pub fn sum<const N: usize>(xs: [i32; N]) -> i32 where [i32; N]: Sized { xs.iter().sum() }",
    "trait_impl": "unsafe impl<T: ?Sized + Send> Trait for Box<T> {\n    type A = u8;\n    const C: u8 = 1;\n"
                  "    fn f(self) -> Self::A { 0 }\n    m!();\n}",
    "extern_fn": 'extern "C" fn cb(x: i32) -> i32 { x }',
    "const_fn": "const fn c() -> u8 { 3 }",
    "impl_self": "impl<'a, T: Copy, const N: usize> Add<&'a T> for V<T, N> where T: Default {\n"
                 "    type Output = Self;\n    fn add(mut self, r: &'a T) -> Self::Output { self }\n"
                 "    fn new(x: *const Self, y: &mut Self) -> Option<Self> where T: Clone, { None }\n"
                 "    unsafe fn u(&self) {}\n    default fn d() {}\n    fn q() -> <Self as Tr>::A {}\n}",
}

FILES = {
    "strings": 'const S: &str = "a\\"b\\\\n\\u{1F600}";\nstatic R: &str = r#"raw "x""#;\n'
               "const B: &[u8] = b\"bytes\\x00\";\nconst BR: &[u8] = br##\"x\"##;\n"
               "const C: char = '\\u{e9}';\nconst BC: u8 = b'\\n';\nconst CS: &core::ffi::CStr = c\"cstr\";\n"
               "const N: [f64; 3] = [1.5e3f64, 0x_ffu8 as f64, 2.];\n",
    "items": "//! crate doc\n#![no_std]\nextern crate alloc;\nuse a::{b, c::*};\n"
             "struct S<const N: usize> { x: [u8; N] }\nstruct T(u8, pub i32);\nenum E { A(u8), B { x: i32 } = 3 }\n"
             "union U { a: u8, b: u16 }\ntrait Tr: Sized { fn m(&self); type X; }\n"
             "type Al<T> = Vec<T>;\nstatic mut G: u8 = 0;\nextern \"C\" { fn ext(x: i32, ...); }\n"
             "macro_rules! m { ($x:expr) => { $x }; }\nm!{}\nm![1];\nmod outer;\n",
    "nested": "mod a { mod b { mod c { fn f() { { { (((([[[1]]]))))} } } } } }",
    "unicode": "fn größe(ß: u8) -> u8 { /* ✓ */ ß }\nconst Ж: &str = \"日本\";",
}

SPECIALIZE = {
    "plain": ('"avx2", "sse4.1"', 3, "mod m {\n    #[for_target_feature(\"avx2\")]\n    fn x() {}\n    pub fn y() {}\n}"),
    "conditional": ('"avx2", conditional("avx512f,avx512vl", target_arch = "x86_64")', 3,
                    "pub mod simd {\n    use super::*;\n    #[for_target_feature(\"avx512f\")]\n"
                    "    impl S { fn w(&self) {} }\n    fn add(a: u32) -> u32 { a }\n    struct K;\n}"),
    "bad_args": ('"avx2",, conditional()', 4, "mod m {}"),
    "markers": ('r"sse2", conditional("avx2, fma",), "a\\x2cb"', 7,
                "#[doc = \"d\"] pub(crate) unsafe mod m {\n    #![allow(x)]\n"
                "    #[for_target_feature(\"fma\")] #[for_target_feature(\"avx2\")] const A: u8 = 1;\n"
                "    #[::for_target_feature[\"b\"]] struct B;\n    #[for_target_feature = \"x\"] enum E {}\n"
                "    #[for_target_feature(\"sse2\", x)] mod inner { fn f(&self) {} }\n}"),
}

# Mode characters: '0'..'4' are modes 0..4 in edition 2021, '@'..'D' in 2015,
# 'H'..'L' in 2018, '8'..'<' in 2024.
EDITIONS = {"2015": 0x40, "2018": 0x48, "2021": 0x30, "2024": 0x38}


def write(name: str, data: bytes) -> None:
    (OUT / name).write_bytes(data)


def mode(m: int, edition: str = "2021") -> bytes:
    return bytes([EDITIONS[edition] + m])


# A tokenizer for the seed snippets only: enough to build flat buffers.
TOKEN = re.compile(r"""\s+|(?P<str>"(?:\\.|[^"\\])*")|(?P<life>'[A-Za-z_]\w*)|(?P<num>\d\w*)|"""
                   r"""(?P<ident>[A-Za-z_]\w*)|(?P<open>[(\[{])|(?P<close>[)\]}])|(?P<punct>[=<>!~+\-*/%^&|@.,;:#$?'])""")


LAZY_TAGS = {"(": b"P", "[": b"B", "{": b"C"}


def flat_records(src: str, at_call_site: bool = False) -> tuple[bytes, int]:
    """The stream of `src` one level deep, as an input buffer holds it after
    the table sizes, and the number of groups: each top-level group is a lazy
    record whose origin is its index among them, as the shim numbers them, and
    its content is not written. With `at_call_site`, every third span id is
    resolved at the call site (bit 31) while pointing at its span."""
    records = []
    depth = 0
    span = 1
    count = 0
    groups = 0
    open_span = 0
    text = src
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        assert m, text[pos:]
        pos = m.end()
        kind = m.lastgroup
        if kind is None:
            continue
        tok = m.group(kind)
        count += 1
        span = (span & 0xFF) % 200 + 1
        if at_call_site and count % 3 == 0:
            span |= 0x80000000
        if kind == "open":
            if depth == 0:
                delim, open_span = tok, span
            depth += 1
            continue
        if kind == "close":
            depth -= 1
            if depth == 0:
                records.append(LAZY_TAGS[delim] + struct.pack("<IIII", open_span, span, open_span, groups))
                groups += 1
            continue
        if depth > 0:
            continue
        if kind in ("str", "num"):
            b = tok.encode()
            records.append(b"l" + struct.pack("<III", span, 0xFFFFFFFF, len(b)) + b)
        elif kind == "ident":
            b = tok.encode()
            records.append(b"i" + struct.pack("<II", span, len(b)) + b)
        elif kind == "life":
            records.append(b"j'" + struct.pack("<I", span))
            b = tok[1:].encode()
            records.append(b"i" + struct.pack("<II", span, len(b)) + b)
        elif kind == "punct":
            nxt = text[pos:pos + 1]
            joint = nxt != "" and nxt in "=<>!~+-*/%^&|@.,;:#$?'"
            records.append((b"j" if joint else b"p") + tok.encode() + struct.pack("<I", span))
    assert depth == 0
    return struct.pack("<I", len(records)) + b"".join(records), groups


def flat_seed(arg_trees: int, specialize: bool, src: str, at_call_site: bool = False) -> bytes:
    records, groups = flat_records(src, at_call_site)
    header = bytes([arg_trees | (0x10 if specialize else 0), 255, 0, groups])
    return mode(1) + header + records


def main() -> None:
    OUT.mkdir(exist_ok=True)
    # Inputs the fuzzer found (`finding_*`) stay; every other seed is made here.
    for old in OUT.iterdir():
        if not old.name.startswith("finding_"):
            old.unlink()
    for name, src in ITEMS.items():
        write(f"lex_{name}", mode(0) + src.encode())
        write(f"roundtrip_{name}", mode(4) + src.encode())
        write(f"expand_{name}", mode(2) + b"\x01" + b'"avx2" ' + src.encode())
        write(f"expand2015_{name}", mode(2, "2015") + b"\x01" + b'"avx2" ' + src.encode())
    for name, src in FILES.items():
        write(f"lex_{name}", mode(0) + src.encode())
        write(f"roundtrip_{name}", mode(4) + src.encode())
        write(f"roundtrip2015_{name}", mode(4, "2015") + src.encode())
        write(f"roundtrip2024_{name}", mode(4, "2024") + src.encode())
    write("expand_mod_items", mode(2) + b"\x01" + b'"avx2" mod m {' + FILES["items"].encode() + b"}")
    write("expand_bad_args", mode(2) + b"\x02" + b'"avx2" , fn f() {}')
    # `$ crate` is sent as the compiler's `$crate` (fake_shim.hpp).
    dollar_crate = (b"mod m { use $crate::Acc; pub(in $crate::m) fn f(x: $crate::A) -> $crate::B { x } "
                    b"impl $crate::Tr for $crate::S { fn g(&self) {} } $crate::mac!(); }")
    write("expand_dollar_crate", mode(2) + b"\x01" + b'"avx2" ' + dollar_crate)
    write("specialize_dollar_crate", mode(3) + b"\x01" + b'"avx2" ' + dollar_crate)
    for name, (args, trees, item) in SPECIALIZE.items():
        write(f"specialize_{name}", mode(3) + bytes([trees]) + f"{args} {item}".encode())
    dispatched = ('#[unsafe_target_feature_specialize("sse2", "avx2,fma", conditional("avx512f", x))]\n'
                  'pub mod simd {\n    use super::V;\n'
                  '    #[for_target_feature("sse2")] pub fn dot(a: &[f32], _: V) -> f32 { 1.0 }\n'
                  '    #[for_target_feature("avx2")] pub fn dot(b: &[f32], _: V) -> f32 { 2.0 }\n'
                  "    pub fn sum<'a, T: Copy>(xs: &'a [T]) -> &'a T { &xs[0] }\n"
                  "    pub unsafe fn u(p: *const u8) -> u8 { *p }\n"
                  '    #[cfg(test)] mod tests { #[test] fn t() {} #[test] #[should_panic(expected = "x")] fn p() {}\n'
                  '        #[test] #[ignore] fn r() -> Result<(), ()> { Ok(()) } }\n}')
    write("dispatch_module", mode(5) + b"\x00" + dispatched.encode())
    write("dispatch_fallback", mode(5) + b"\x03" + b"fallback = scalar " + dispatched.encode())
    # The shim's first content answer spoilt, one seed per fault (byte 1:
    # bit 7 set, bits 4-6 the fault less one, bits 0-3 the argument trees).
    for fault in range(1, 9):
        control = bytes([0x80 | (fault - 1) << 4 | 1])
        write(f"expand_fault{fault}", mode(2) + control + b'"avx2" impl S { fn f(&self, x: u8) -> u8 { x } }')
    write("flat_fn", flat_seed(1, False, '"avx2" fn add<T>(a: T, b: &\'a T) -> T where T: Copy { a + b }'))
    write("flat_impl", flat_seed(1, False, "\"fma\" impl<T> S<T> { fn f(&self, x: u8) -> u8 { x } }"))
    write("flat_at_call_site", flat_seed(1, False, '"avx2" fn f(x: u8) -> u8 { ::core::convert::identity(x) }', True))
    write("flat_mod", flat_seed(3, True, '"avx2", "sse2" mod m { #[for_target_feature("avx2")] fn f() {} }'))


if __name__ == "__main__":
    main()
