//! Free functions, each under `#[tfwrap::unsafe_target_feature("avx2")]`.
//! Callers must check `crate::has_avx2()` first.

#[cfg(target_arch = "x86")]
use core::arch::x86::{__m256i, _mm256_add_epi32, _mm256_loadu_si256, _mm256_storeu_si256};
#[cfg(target_arch = "x86_64")]
use core::arch::x86_64::{__m256i, _mm256_add_epi32, _mm256_loadu_si256, _mm256_storeu_si256};
use std::collections::BTreeMap;
use std::fmt::Debug;

/// Every literal form the lexer knows, as the function body saw it.
#[derive(Debug, PartialEq)]
pub struct Literals {
    pub strings: [&'static str; 5],
    pub bytes: [&'static [u8]; 4],
    pub c_strings: [&'static core::ffi::CStr; 2],
    pub chars: [char; 5],
    pub byte_chars: [u8; 3],
    pub integers: [u128; 9],
    pub signed: [i64; 3],
    pub floats: [f64; 6],
    pub suffixed_f32: f32,
}

/// Strings, raw strings, byte strings, C strings, chars and numbers with
/// every suffix. The bridge must hand each literal back exactly as written.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn literals() -> Literals {
    Literals {
        strings: [
            "tab\tquote\"newline\n\u{e9}\x41",
            r"raw \n stays",
            r#"has "quotes" inside"#,
            r##"a "# inside"##,
            "line \
             continued",
        ],
        bytes: [b"bytes\x00\xff", br"raw\bytes", br#"raw "quoted""#, b"\n\r\t\\\0"],
        c_strings: [c"c string", cr#"raw "c""#],
        chars: ['c', '\'', '\u{1F600}', '\\', '\x7f'],
        byte_chars: [b'x', b'\xff', b'\''],
        integers: [
            1u8 as u128,
            2u16 as u128,
            3_u32 as u128,
            0xFF_u64 as u128,
            0o17usize as u128,
            0b1010_1010u128,
            1_000_000,
            u128::MAX,
            0x1fi32 as u128,
        ],
        signed: [-1i8 as i64, -0x80i64, i64::MIN],
        floats: [1.5f32 as f64, 2.5e3f64, 1e-3, 0.1 + 0.2, 7f64, 1_0.2_5E+1_f64],
        suffixed_f32: 3f32,
    }
}

/// Raw identifiers as the function name, parameters and locals.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn r#try(r#match: u32, r#type: u32) -> u32 {
    let r#loop = r#match * 10 + r#type;
    let r#async = |r#in: u32| r#in + 1;
    r#async(r#loop)
}

/// Compound assignment, ranges, turbofish, labels and the `?` operator.
#[tfwrap::unsafe_target_feature("avx2")]
#[allow(clippy::manual_range_contains)]
pub fn punctuation(text: &str) -> Result<u64, std::num::ParseIntError> {
    let mut value = text.parse::<u64>()?;
    value <<= 4;
    value >>= 2;
    value |= 1;
    value ^= 0b10;
    value &= !0u64 >> 1;
    value %= 1_000_003;
    let mut steps = Vec::<u64>::new();
    'outer: for i in 0..=10u64 {
        for j in (0..i).rev() {
            if (i * j) % 7 == 6 {
                continue 'outer;
            }
            if i + j >= 17 {
                break 'outer;
            }
        }
        steps.push(match i {
            0 => 100,
            1..=3 => i * 2,
            4 | 5 if value > 2 => i << 1,
            _ => i,
        });
    }
    let total: u64 = steps.iter().copied().sum::<u64>() + value;
    Ok(if total != 0 && !(total == 1 || total > u64::MAX / 2) { total } else { 0 })
}

/// The token spacing as the body saw it, through `stringify!`.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn spellings() -> [&'static str; 4] {
    [
        stringify!(x >>= 1; y ..= z; a::<B>::c; 'a: loop {}),
        stringify!(a&&b||!c->d=>e),
        stringify!(#[doc = "x"] $crate :: m ! ()),
        stringify!(1u8 r#"raw"# b'x' 'c' r#try),
    ]
}

/// Lifetimes, generics, const generics, where clauses with a higher-ranked
/// bound, closures capturing by move, and an `impl Trait` return.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn fold_words<'a, 'b: 'a, T, F, const N: usize>(
    words: &'a [&'b str],
    seed: [T; N],
    mut step: F,
) -> impl Iterator<Item = (usize, T)> + 'a
where
    T: Copy + Debug + std::ops::Add<Output = T> + 'a,
    F: for<'c> FnMut(&'c str, T) -> T,
{
    let mut acc = seed;
    let mut out = Vec::with_capacity(words.len());
    for (i, word) in words.iter().enumerate() {
        let slot = i % N;
        acc[slot] = step(word, acc[slot]);
        out.push((i, acc[slot] + acc[(slot + 1) % N]));
    }
    out.into_iter().filter(move |&(i, _)| i < words.len())
}

/// Nested groups of every kind, a local macro and std macros in the body.
#[tfwrap::unsafe_target_feature("avx2")]
#[inline]
pub fn nested(mut seed: u64, _: &str, depth: usize) -> (Vec<[u64; 2]>, String, BTreeMap<u64, Vec<u64>>) {
    macro_rules! twice {
        ($e:expr) => {{
            let v = $e;
            [v, v * 2]
        }};
    }
    let pairs: Vec<[u64; 2]> = (0..depth as u64).map(|i| twice!((i + seed) * ((1))))
        .collect();
    let mut map = BTreeMap::new();
    for [a, b] in &pairs {
        map.entry(a % 3).or_insert_with(Vec::new).push(*b);
        seed = seed.wrapping_mul(6364136223846793005).wrapping_add(*a);
    }
    let text = format!("{}-{:?}-{}", pairs.len(), map.keys().collect::<Vec<_>>(), { let last = seed; last % 100 });
    assert!(matches!(pairs.first(), Some([_, _]) | None));
    (pairs, text, map)
}

/// `line!` and `column!` report the spans their tokens carry.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn where_am_i() -> (u32, u32, &'static str) { (line!(), column!(), file!()) }

/// AVX2 intrinsics, with the unsafe blocks that loads and stores need.
#[tfwrap::unsafe_target_feature("avx2")]
#[allow(unused_unsafe)]
pub fn add_lanes(a: &[i32; 8], b: &[i32; 8]) -> [i32; 8] {
    let mut out = [0i32; 8];
    // SAFETY: both arrays hold eight i32 and the accesses are unaligned.
    unsafe {
        let x = _mm256_loadu_si256(a.as_ptr().cast::<__m256i>());
        let y = _mm256_loadu_si256(b.as_ptr().cast::<__m256i>());
        _mm256_storeu_si256(out.as_mut_ptr().cast::<__m256i>(), _mm256_add_epi32(x, y));
    }
    out
}

/// A trait object and a reference to a slice of tuples.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn apply_all(f: &dyn Fn(i64) -> i64, items: &[(i64, char)]) -> Vec<String> {
    items.iter().map(|&(n, c)| format!("{c}{}", f(n))).collect()
}

/// An already-unsafe function: callers keep the obligation.
///
/// # Safety
/// `ptr` must point to `len` initialised bytes, and the CPU must have AVX2.
#[tfwrap::unsafe_target_feature("avx2")]
pub unsafe fn checksum(ptr: *const u8, len: usize) -> u32 {
    let bytes = unsafe { std::slice::from_raw_parts(ptr, len) };
    bytes.iter().fold(0u32, |h, &b| h.rotate_left(5) ^ u32::from(b))
}

/// Attributes in name-value form, from doc comments and written out.
#[doc = "A second paragraph, written as an attribute."]
#[tfwrap::unsafe_target_feature("avx2")]
#[doc = r"and one after the macro attribute"]
pub fn documented(x: u8) -> u8 {
    x.wrapping_mul(3)
}

/// Stamps out a function from fragments: `$factor` reaches the attribute as
/// a group without delimiters, which keeps `2 + 3` together in `x * $factor`.
macro_rules! scaled {
    ($name:ident, $factor:expr, $ty:ty) => {
        #[tfwrap::unsafe_target_feature("avx2")]
        pub fn $name(x: $ty) -> $ty {
            x * $factor
        }
    };
}

scaled!(times_two_plus_three, 2 + 3, u64);
scaled!(times_shifted, 1 << 2, i32);
