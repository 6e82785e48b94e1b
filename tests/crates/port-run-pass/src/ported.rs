//! The same byte search, ported to one module-level
//! `#[unsafe_target_feature("avx2")]`: the per-function `#[target_feature]`
//! attributes are gone, and so is every `unsafe` that existed only because
//! the callee needed the feature. The helpers that are unsafe for a real
//! reason (raw pointers) keep their `unsafe fn` and their `unsafe` blocks.
//!
//! Every function here is safe to call but requires AVX2 on the running
//! CPU: the crate's dispatch checks for it first.

use tfwrap::unsafe_target_feature;

pub use self::avx2::{count, find, find2, rfind};

#[unsafe_target_feature("avx2")]
pub mod avx2 {
    use core::arch::x86_64::{
        __m256i, _mm256_cmpeq_epi8, _mm256_extracti128_si256, _mm256_load_si256, _mm256_loadu_si256,
        _mm256_movemask_epi8, _mm256_or_si256, _mm256_sad_epu8, _mm256_set1_epi8,
        _mm256_setzero_si256, _mm256_sub_epi8, _mm_add_epi64, _mm_cvtsi128_si64, _mm_unpackhi_epi64,
    };

    /// Bytes per register.
    const VECTOR: usize = 32;
    /// Bytes per iteration of the unrolled loops.
    const UNROLL: usize = 4 * VECTOR;

    /// Bytes from `p` up to `end`.
    #[inline(always)]
    fn left(p: *const u8, end: *const u8) -> usize {
        end as usize - p as usize
    }

    /// `needle` in every byte.
    #[inline]
    fn splat(needle: u8) -> __m256i {
        _mm256_set1_epi8(needle as i8)
    }

    /// Bit `i` set where byte `i` of `v` equals the byte in `needle`.
    #[inline]
    fn mask(v: __m256i, needle: __m256i) -> u32 {
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, needle)) as u32
    }

    /// The match mask of the 32 bytes at `p`.
    ///
    /// # Safety
    /// `p` is valid for reading 32 bytes.
    #[inline]
    unsafe fn mask_at(p: *const u8, needle: __m256i) -> u32 {
        // SAFETY: the caller guarantees 32 readable bytes; loadu needs no alignment.
        let v = unsafe { _mm256_loadu_si256(p.cast()) };
        mask(v, needle)
    }

    /// Sum of the 32 unsigned bytes of `v`.
    #[inline]
    fn byte_sum(v: __m256i) -> usize {
        let sums = _mm256_sad_epu8(v, _mm256_setzero_si256());
        let lo = core::arch::x86_64::_mm256_castsi256_si128(sums);
        let hi = _mm256_extracti128_si256::<1>(sums);
        let s = _mm_add_epi64(lo, hi);
        _mm_cvtsi128_si64(_mm_add_epi64(s, _mm_unpackhi_epi64(s, s))) as usize
    }

    /// Index of the first `needle` in `[start, end)`, counted from `base`. Used
    /// for haystacks shorter than one register.
    ///
    /// # Safety
    /// `[start, end)` is readable and lies at or after `base`.
    unsafe fn find_scalar(needle: u8, base: *const u8, mut p: *const u8, end: *const u8) -> Option<usize> {
        while p < end {
            // SAFETY: p < end, inside the caller's readable range.
            if unsafe { *p } == needle {
                return Some(left(base, p));
            }
            // SAFETY: at most one past the end.
            p = unsafe { p.add(1) };
        }
        None
    }

    /// Index of the first `needle` in `hay`.
    pub fn find(needle: u8, hay: &[u8]) -> Option<usize> {
        let start = hay.as_ptr();
        // SAFETY: one past the end of `hay`.
        let end = unsafe { start.add(hay.len()) };
        if hay.len() < VECTOR {
            // SAFETY: `hay` is readable.
            return unsafe { find_scalar(needle, start, start, end) };
        }
        let vn = splat(needle);
        // SAFETY: at least 32 bytes.
        let m = unsafe { mask_at(start, vn) };
        if m != 0 {
            return Some(m.trailing_zeros() as usize);
        }
        // The first 32 bytes are done: go on from the next aligned address,
        // which is at most 32 bytes on.
        // SAFETY: start + 32 <= end.
        let mut p = unsafe { start.add(VECTOR - (start as usize % VECTOR)) };
        while left(p, end) >= UNROLL {
            // SAFETY: p is 32-byte aligned and 128 bytes from it are readable.
            let (a, b, c, d) = unsafe {
                (
                    _mm256_load_si256(p.cast()),
                    _mm256_load_si256(p.add(VECTOR).cast()),
                    _mm256_load_si256(p.add(2 * VECTOR).cast()),
                    _mm256_load_si256(p.add(3 * VECTOR).cast()),
                )
            };
            let (ea, eb) = (_mm256_cmpeq_epi8(a, vn), _mm256_cmpeq_epi8(b, vn));
            let (ec, ed) = (_mm256_cmpeq_epi8(c, vn), _mm256_cmpeq_epi8(d, vn));
            let any = _mm256_or_si256(_mm256_or_si256(ea, eb), _mm256_or_si256(ec, ed));
            if _mm256_movemask_epi8(any) != 0 {
                for (k, e) in [ea, eb, ec, ed].into_iter().enumerate() {
                    let m = _mm256_movemask_epi8(e) as u32;
                    if m != 0 {
                        return Some(left(start, p) + k * VECTOR + m.trailing_zeros() as usize);
                    }
                }
            }
            // SAFETY: 128 bytes were readable.
            p = unsafe { p.add(UNROLL) };
        }
        while left(p, end) >= VECTOR {
            // SAFETY: aligned, and 32 bytes readable.
            let v = unsafe { _mm256_load_si256(p.cast()) };
            let m = mask(v, vn);
            if m != 0 {
                return Some(left(start, p) + m.trailing_zeros() as usize);
            }
            // SAFETY: 32 bytes were readable.
            p = unsafe { p.add(VECTOR) };
        }
        if p < end {
            // The last 32 bytes overlap bytes already searched, none of which
            // matched, so the first bit set is a new match.
            // SAFETY: the haystack has at least 32 bytes.
            let last = unsafe { end.sub(VECTOR) };
            // SAFETY: 32 bytes readable at `last`.
            let m = unsafe { mask_at(last, vn) };
            if m != 0 {
                return Some(left(start, last) + m.trailing_zeros() as usize);
            }
        }
        None
    }

    /// Index of the last `needle` in `hay`.
    pub fn rfind(needle: u8, hay: &[u8]) -> Option<usize> {
        if hay.len() < VECTOR {
            return hay.iter().rposition(|&b| b == needle);
        }
        let start = hay.as_ptr();
        // SAFETY: one past the end of `hay`.
        let end = unsafe { start.add(hay.len()) };
        let vn = splat(needle);
        // SAFETY: at least 32 bytes.
        let last = unsafe { end.sub(VECTOR) };
        // SAFETY: 32 bytes readable at `last`.
        let m = unsafe { mask_at(last, vn) };
        if m != 0 {
            return Some(left(start, last) + 31 - m.leading_zeros() as usize);
        }
        // Back to the aligned address at or below `end`, at most 31 bytes back.
        // SAFETY: end - (end % 32) >= last >= start.
        let mut p = unsafe { end.sub(end as usize % VECTOR) };
        while left(start, p) >= UNROLL {
            // SAFETY: 128 bytes below `p` are readable; p is aligned.
            let (a, b, c, d) = unsafe {
                (
                    _mm256_load_si256(p.sub(VECTOR).cast()),
                    _mm256_load_si256(p.sub(2 * VECTOR).cast()),
                    _mm256_load_si256(p.sub(3 * VECTOR).cast()),
                    _mm256_load_si256(p.sub(4 * VECTOR).cast()),
                )
            };
            let (ea, eb) = (_mm256_cmpeq_epi8(a, vn), _mm256_cmpeq_epi8(b, vn));
            let (ec, ed) = (_mm256_cmpeq_epi8(c, vn), _mm256_cmpeq_epi8(d, vn));
            let any = _mm256_or_si256(_mm256_or_si256(ea, eb), _mm256_or_si256(ec, ed));
            if _mm256_movemask_epi8(any) != 0 {
                for (k, e) in [ea, eb, ec, ed].into_iter().enumerate() {
                    let m = _mm256_movemask_epi8(e) as u32;
                    if m != 0 {
                        let block = left(start, p) - (k + 1) * VECTOR;
                        return Some(block + 31 - m.leading_zeros() as usize);
                    }
                }
            }
            // SAFETY: stays at or above `start`.
            p = unsafe { p.sub(UNROLL) };
        }
        while left(start, p) >= VECTOR {
            // SAFETY: stays at or above `start`.
            p = unsafe { p.sub(VECTOR) };
            // SAFETY: aligned, 32 bytes readable.
            let v = unsafe { _mm256_load_si256(p.cast()) };
            let m = mask(v, vn);
            if m != 0 {
                return Some(left(start, p) + 31 - m.leading_zeros() as usize);
            }
        }
        if p > start {
            // The first 32 bytes overlap bytes already searched, none of which
            // matched, so the highest bit set is a new match.
            // SAFETY: 32 bytes readable at `start`.
            let m = unsafe { mask_at(start, vn) };
            if m != 0 {
                return Some(31 - m.leading_zeros() as usize);
            }
        }
        None
    }

    /// Number of `needle`s in `hay`.
    pub fn count(needle: u8, hay: &[u8]) -> usize {
        let vn = splat(needle);
        let mut chunks = hay.chunks_exact(VECTOR);
        let mut total = 0;
        loop {
            // Each match subtracts -1 from its byte lane, so a lane can take 255
            // registers before it wraps; then the lanes are summed.
            let mut acc = _mm256_setzero_si256();
            let mut taken = 0;
            for chunk in chunks.by_ref().take(255) {
                // SAFETY: the chunk holds 32 bytes.
                let v = unsafe { _mm256_loadu_si256(chunk.as_ptr().cast()) };
                acc = _mm256_sub_epi8(acc, _mm256_cmpeq_epi8(v, vn));
                taken += 1;
            }
            total += byte_sum(acc);
            if taken < 255 {
                break;
            }
        }
        total + chunks.remainder().iter().filter(|&&b| b == needle).count()
    }

    /// Index of the first byte of `hay` equal to `n1` or `n2`.
    pub fn find2(n1: u8, n2: u8, hay: &[u8]) -> Option<usize> {
        if hay.len() < VECTOR {
            return hay.iter().position(|&b| b == n1 || b == n2);
        }
        let (v1, v2) = (splat(n1), splat(n2));
        let either = |at: usize| {
            // SAFETY: callers pass `at + 32 <= hay.len()`.
            let v = unsafe { _mm256_loadu_si256(hay.as_ptr().add(at).cast()) };
            mask(v, v1) | mask(v, v2)
        };
        let mut at = 0;
        while at + VECTOR <= hay.len() {
            let m = either(at);
            if m != 0 {
                return Some(at + m.trailing_zeros() as usize);
            }
            at += VECTOR;
        }
        if at < hay.len() {
            let last = hay.len() - VECTOR;
            let m = either(last);
            if m != 0 {
                return Some(last + m.trailing_zeros() as usize);
            }
        }
        None
    }
}
