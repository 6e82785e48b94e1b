//! `impl` blocks under `#[unsafe_target_feature]`: an inherent impl on a
//! const-generic vector type, operator and iterator impls, a generic trait
//! with an associated type, a trait implemented for `[u8]`, and a borrowing
//! type with a lifetime. Every method body calls safe AVX2 intrinsics without
//! `unsafe`, which compiles only if the feature applies to that body.

use core::arch::x86_64::{
    __m256i, _mm256_add_epi32, _mm256_and_si256, _mm256_cmpeq_epi8, _mm256_extract_epi32, _mm256_extracti128_si256,
    _mm256_loadu_si256, _mm256_movemask_epi8, _mm256_mullo_epi32, _mm256_set1_epi8,
    _mm256_set1_epi32, _mm256_setzero_si256, _mm256_storeu_si256, _mm256_xor_si256, _mm_add_epi32,
    _mm_cvtsi128_si32, _mm_shuffle_epi32,
};
use tfwrap::unsafe_target_feature;

/// `N` lanes of `i32`, processed eight at a time; `N` is a multiple of 8.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Lanes<const N: usize>(pub [i32; N]);

/// Loads eight lanes starting at `xs[at]`.
///
/// # Safety
/// `at + 8 <= xs.len()`.
#[inline(always)]
unsafe fn load8(xs: &[i32], at: usize) -> __m256i {
    debug_assert!(at + 8 <= xs.len());
    // SAFETY: the caller keeps the eight lanes in bounds; loadu has no alignment need.
    unsafe { _mm256_loadu_si256(xs.as_ptr().add(at).cast()) }
}

/// Stores eight lanes at `xs[at]`.
///
/// # Safety
/// `at + 8 <= xs.len()`.
#[inline(always)]
unsafe fn store8(xs: &mut [i32], at: usize, v: __m256i) {
    debug_assert!(at + 8 <= xs.len());
    // SAFETY: as for `load8`.
    unsafe { _mm256_storeu_si256(xs.as_mut_ptr().add(at).cast(), v) }
}

#[unsafe_target_feature("avx2")]
impl<const N: usize> Lanes<N> {
    /// Lanes per AVX2 register.
    pub const WIDTH: usize = 8;
    /// Registers per vector.
    pub const CHUNKS: usize = N / Self::WIDTH;

    /// Every lane set to `x`.
    pub fn splat(x: i32) -> Self {
        let mut out = [0; N];
        let v = _mm256_set1_epi32(x);
        for c in 0..Self::CHUNKS {
            // SAFETY: c < N / 8.
            unsafe { store8(&mut out, c * Self::WIDTH, v) };
        }
        Lanes(out)
    }

    /// Lane-wise wrapping sum; takes both by value.
    pub fn wrapping_add(self, other: Self) -> Self {
        let mut out = [0; N];
        for c in 0..Self::CHUNKS {
            let at = c * Self::WIDTH;
            // SAFETY: at + 8 <= N.
            let (a, b) = unsafe { (load8(&self.0, at), load8(&other.0, at)) };
            // SAFETY: as above.
            unsafe { store8(&mut out, at, _mm256_add_epi32(a, b)) };
        }
        Lanes(out)
    }

    /// Multiplies every lane by `k` in place of `self` (`mut self`).
    pub fn scale(mut self, k: i32) -> Self {
        let vk = _mm256_set1_epi32(k);
        for c in 0..Self::CHUNKS {
            let at = c * Self::WIDTH;
            // SAFETY: at + 8 <= N.
            let v = unsafe { load8(&self.0, at) };
            // SAFETY: as above.
            unsafe { store8(&mut self.0, at, _mm256_mullo_epi32(v, vk)) };
        }
        self
    }

    /// Sum of all lanes, without overflow.
    pub fn sum(&self) -> i64 {
        let mut total = 0i64;
        for c in 0..Self::CHUNKS {
            // SAFETY: c * 8 + 8 <= N.
            let v = unsafe { load8(&self.0, c * Self::WIDTH) };
            let mut lanes = [0i32; 8];
            // SAFETY: `lanes` holds eight i32.
            unsafe { store8(&mut lanes, 0, v) };
            total += lanes.iter().map(|&x| i64::from(x)).sum::<i64>();
        }
        total
    }

    /// `self += other`, lane-wise (`&mut self`).
    pub fn add_assign_lanes(&mut self, other: &Self) {
        for c in 0..Self::CHUNKS {
            let at = c * Self::WIDTH;
            // SAFETY: at + 8 <= N.
            let (a, b) = unsafe { (load8(&self.0, at), load8(&other.0, at)) };
            // SAFETY: as above.
            unsafe { store8(&mut self.0, at, _mm256_add_epi32(a, b)) };
        }
    }

    /// Lane-wise sum, or `None` if any lane overflows.
    pub fn checked_add(self, other: Self) -> Option<Self> {
        let mut out = [0; N];
        let mut overflow = _mm256_setzero_si256();
        for c in 0..Self::CHUNKS {
            let at = c * Self::WIDTH;
            // SAFETY: at + 8 <= N.
            let (a, b) = unsafe { (load8(&self.0, at), load8(&other.0, at)) };
            let s = _mm256_add_epi32(a, b);
            // Signed overflow: both operands differ in sign from the sum.
            let o = _mm256_and_si256(_mm256_xor_si256(a, s), _mm256_xor_si256(b, s));
            overflow = core::arch::x86_64::_mm256_or_si256(overflow, o);
            // SAFETY: as above.
            unsafe { store8(&mut out, at, s) };
        }
        // The sign bit of each i32 lane is bit 7 of its top byte.
        let signs = _mm256_movemask_epi8(overflow) as u32 & 0x8888_8888;
        (signs == 0).then_some(Lanes(out))
    }

    /// Applies `f` to each register of lanes; the method's own generics and
    /// where clause sit next to the impl's const parameter.
    pub fn map_chunks<F>(&self, f: F) -> Self
    where
        F: Fn(__m256i) -> __m256i,
    {
        let mut out = [0; N];
        for c in 0..Self::CHUNKS {
            let at = c * Self::WIDTH;
            // SAFETY: at + 8 <= N.
            let v = unsafe { load8(&self.0, at) };
            // SAFETY: as above.
            unsafe { store8(&mut out, at, f(v)) };
        }
        Lanes(out)
    }

    /// Reads `N` lanes from a raw pointer.
    ///
    /// # Safety
    /// `p` is valid for reading `N` `i32`s, and the CPU has AVX2.
    pub unsafe fn read(p: *const i32) -> Self {
        let mut out = [0; N];
        for c in 0..Self::CHUNKS {
            // SAFETY: the caller guarantees N readable lanes at `p`.
            let v = unsafe { _mm256_loadu_si256(p.add(c * Self::WIDTH).cast()) };
            // Safe AVX2 intrinsic inside an `unsafe fn`: the feature applies here too.
            let v = _mm256_add_epi32(v, _mm256_setzero_si256());
            // SAFETY: c * 8 + 8 <= N.
            unsafe { store8(&mut out, c * Self::WIDTH, v) };
        }
        Lanes(out)
    }
}

/// Horizontal sum of eight lanes (wrapping).
#[unsafe_target_feature("avx2")]
fn hsum(v: __m256i) -> i32 {
    let lo = core::arch::x86_64::_mm256_castsi256_si128(v);
    let hi = _mm256_extracti128_si256::<1>(v);
    let s = _mm_add_epi32(lo, hi);
    let s = _mm_add_epi32(s, _mm_shuffle_epi32::<0b01_00_11_10>(s));
    let s = _mm_add_epi32(s, _mm_shuffle_epi32::<0b10_11_00_01>(s));
    _mm_cvtsi128_si32(s)
}

#[unsafe_target_feature("avx2")]
impl<const N: usize> core::ops::Add for Lanes<N> {
    type Output = Self;

    fn add(self, rhs: Self) -> Self::Output {
        let mut out = self;
        for c in 0..Self::CHUNKS {
            let at = c * Self::WIDTH;
            // SAFETY: at + 8 <= N.
            let (a, b) = unsafe { (load8(&self.0, at), load8(&rhs.0, at)) };
            // SAFETY: as above.
            unsafe { store8(&mut out.0, at, _mm256_add_epi32(a, b)) };
        }
        out
    }
}

/// Sums of consecutive eight-lane chunks of a slice; the tail shorter than
/// eight lanes is summed on its own.
pub struct ChunkSums<'a> {
    rest: &'a [i32],
}

impl<'a> ChunkSums<'a> {
    pub fn new(xs: &'a [i32]) -> Self {
        ChunkSums { rest: xs }
    }
}

#[unsafe_target_feature("avx2")]
impl<'a> Iterator for ChunkSums<'a> {
    type Item = i32;

    fn next(&mut self) -> Option<Self::Item> {
        if self.rest.is_empty() {
            return None;
        }
        if self.rest.len() < 8 {
            let tail = core::mem::take(&mut self.rest);
            return Some(tail.iter().fold(0i32, |a, &b| a.wrapping_add(b)));
        }
        // SAFETY: eight lanes are in bounds.
        let v = unsafe { load8(self.rest, 0) };
        self.rest = &self.rest[8..];
        Some(hsum(_mm256_add_epi32(v, _mm256_setzero_si256())))
    }
}

/// A reduction with its own accumulator type.
pub trait Reduce<T: Copy> {
    type Acc;
    fn reduce(&self, init: T) -> Self::Acc;
}

#[unsafe_target_feature("avx2")]
impl<const N: usize> Reduce<i32> for Lanes<N> {
    type Acc = i64;

    fn reduce(&self, init: i32) -> Self::Acc {
        let mut acc = i64::from(init);
        for c in 0..Self::CHUNKS {
            // SAFETY: c * 8 + 8 <= N.
            let v = unsafe { load8(&self.0, c * Self::WIDTH) };
            acc += i64::from(hsum(_mm256_add_epi32(v, _mm256_setzero_si256())));
        }
        acc
    }
}

/// A generic impl: the local trait carries the impl's type parameter, its
/// bound and its where clause.
#[unsafe_target_feature("avx2")]
impl<T: Copy + Into<i32>> Reduce<T> for Vec<T>
where
    T: Default,
{
    type Acc = (T, i32);

    fn reduce(&self, init: T) -> Self::Acc {
        let mut lanes = [0i32; 8];
        let mut acc = _mm256_set1_epi32(0);
        for chunk in self.chunks(8) {
            lanes.fill(0);
            for (l, &x) in lanes.iter_mut().zip(chunk) {
                *l = x.into();
            }
            // SAFETY: `lanes` holds eight i32.
            acc = _mm256_add_epi32(acc, unsafe { load8(&lanes, 0) });
        }
        (init, init.into().wrapping_add(hsum(acc)))
    }
}

/// Byte-wise equality.
pub trait SameBytes {
    fn same(&self, other: &Self) -> bool;
}

#[unsafe_target_feature("avx2")]
impl SameBytes for [u8] {
    fn same(&self, other: &Self) -> bool {
        if self.len() != other.len() {
            return false;
        }
        let mut a = self.chunks_exact(32);
        let mut b = other.chunks_exact(32);
        for (x, y) in a.by_ref().zip(b.by_ref()) {
            // SAFETY: both chunks hold 32 bytes; loadu has no alignment need.
            let (vx, vy) = unsafe {
                (_mm256_loadu_si256(x.as_ptr().cast()), _mm256_loadu_si256(y.as_ptr().cast()))
            };
            if _mm256_movemask_epi8(_mm256_cmpeq_epi8(vx, vy)) != -1 {
                return false;
            }
        }
        a.remainder() == b.remainder()
    }
}

/// A trait whose signature names an associated type through `Self`,
/// implemented for an unsized type.
pub trait ByteCount {
    type Count;
    fn count_of(&self, byte: u8) -> Self::Count;
}

#[unsafe_target_feature("avx2")]
impl ByteCount for [u8] {
    type Count = usize;
    fn count_of(&self, byte: u8) -> Self::Count {
        let needle = _mm256_set1_epi8(byte as i8);
        let mut chunks = self.chunks_exact(32);
        let mut total: Self::Count = 0;
        for chunk in chunks.by_ref() {
            // SAFETY: the chunk holds 32 bytes; loadu has no alignment need.
            let v = unsafe { _mm256_loadu_si256(chunk.as_ptr().cast()) };
            total += _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, needle)).count_ones() as usize;
        }
        total + chunks.remainder().iter().filter(|&&b| b == byte).count()
    }
}

/// Counts down; `Self::Item` is named only in the body.
pub struct Countdown(pub i32);

#[unsafe_target_feature("avx2")]
impl Iterator for Countdown {
    type Item = i32;
    fn next(&mut self) -> Option<i32> {
        let lanes = _mm256_set1_epi32(self.0);
        let first: Self::Item = _mm256_extract_epi32::<0>(lanes);
        if first <= 0 {
            return None;
        }
        self.0 -= 1;
        Some(first)
    }
}

/// A borrowed byte buffer read in 32-byte blocks.
pub struct Blocks<'a> {
    bytes: &'a [u8],
    pos: usize,
}

#[unsafe_target_feature("avx2")]
impl<'a> Blocks<'a> {
    pub const BLOCK: usize = 32;

    pub fn new(bytes: &'a [u8]) -> Self {
        Blocks { bytes, pos: 0 }
    }

    /// The next whole block, borrowed from the buffer (not from `self`).
    pub fn next_block(&mut self) -> Option<&'a [u8]> {
        let block = self.bytes.get(self.pos..self.pos + Self::BLOCK)?;
        self.pos += Self::BLOCK;
        Some(block)
    }

    /// Occurrences of `byte` in the whole buffer.
    pub fn count(&self, byte: u8) -> usize {
        let needle = _mm256_set1_epi8(byte as i8);
        let mut chunks = self.bytes.chunks_exact(Self::BLOCK);
        let mut n = 0;
        for c in chunks.by_ref() {
            // SAFETY: the chunk holds 32 bytes.
            let v = unsafe { _mm256_loadu_si256(c.as_ptr().cast()) };
            n += (_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, needle)) as u32).count_ones() as usize;
        }
        n + chunks.remainder().iter().filter(|&&b| b == byte).count()
    }

    /// The longer of this buffer and `other` (this one on a tie): a method
    /// with its own lifetime, early-bound by the where clause.
    pub fn longer<'b>(&self, other: &'b [u8]) -> &'b [u8]
    where
        'a: 'b,
    {
        let longer = _mm256_set1_epi32(-i32::from(other.len() > self.bytes.len()));
        if _mm256_movemask_epi8(longer) != 0 { other } else { self.bytes }
    }
}
