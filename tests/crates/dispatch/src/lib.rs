//! Run-time dispatch between the copies of one module, through
//! `#[tfwrap::dispatch]`.
//!
//! `simd` is written once and specialised into `simd_sse2`, `simd_avx2` and,
//! only when the build sets `--cfg tfwrap_never`, `simd_avx512f`. Each copy
//! keeps the items marked for its feature (lane count, vector types, loads,
//! lane arithmetic, horizontal sums) and shares the rest (the kernels, an
//! accumulator type), all compiled with the copy's feature enabled. The
//! dispatch attribute adds the module `simd` beside them: an entry point per
//! public function every copy has (`simd::sum_i32`, which calls the best copy
//! this CPU runs), the table `simd::copies`, and each test of the module run
//! once per copy (`simd::tests::kernels_agree_with_the_scalar_reference::avx2`).
//! [`levels`] has copies for dotted features, dispatched the same way.
//!
//! Each copy's `name()` returns its own feature string, so a caller can tell
//! which copy an entry point or a table pointer reached.
//!
//! With `unsafe_op_in_unsafe_fn` denied and edition 2024, a body that calls a
//! safe intrinsic such as `_mm256_add_epi32` without an `unsafe` block
//! compiles only where the feature really applies, so the AVX2 copy building
//! at all shows it is compiled for AVX2.
//!
//! The AVX-512 copy is absent from a normal build:
//!
//! ```compile_fail,E0433
//! let _ = tfwrap_dispatch_run_pass::simd_avx512f::LANES;
//! ```
//!
//! while the same path to a copy that exists compiles:
//!
//! ```
//! # #[cfg(target_arch = "x86_64")]
//! let _ = tfwrap_dispatch_run_pass::simd_avx2::LANES;
//! ```
//!
//! A `Level` of the copies' table cannot be made outside it, not even from
//! one it gave out, so `limit` is only ever handed a copy this CPU runs:
//!
//! ```compile_fail,E0451
//! use tfwrap_dispatch_run_pass::simd::copies;
//! let best = copies::best().unwrap();
//! let _ = copies::limit(copies::Level { name: "simd_avx512f", features: "avx512f", ..best });
//! ```
//!
//! while copying one it gave out is fine:
//!
//! ```
//! # #[cfg(target_arch = "x86_64")] {
//! use tfwrap_dispatch_run_pass::simd::copies;
//! let best = copies::best().unwrap();
//! assert!(copies::limit(best));
//! # }
//! ```
#![deny(unsafe_op_in_unsafe_fn)]
#![deny(warnings)]

/// The scalar reference every copy is checked against.
pub mod scalar {
    pub fn sum_i32(xs: &[i32]) -> i32 {
        xs.iter().fold(0, |s: i32, &x| s.wrapping_add(x))
    }

    pub fn dot_i32(a: &[i32], b: &[i32]) -> i32 {
        a.iter().zip(b).fold(0, |s: i32, (&x, &y)| s.wrapping_add(x.wrapping_mul(y)))
    }

    /// In f64, so that it is the better answer.
    pub fn dot_f32(a: &[f32], b: &[f32]) -> f64 {
        a.iter().zip(b).map(|(&x, &y)| f64::from(x) * f64::from(y)).sum()
    }
}

#[cfg(target_arch = "x86_64")]
#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2", conditional("avx512f", tfwrap_never))]
pub mod simd {
    use core::arch::x86_64::*;
    use core::mem::transmute;

    #[for_target_feature("sse2")]
    pub const NAME: &str = "sse2";
    #[for_target_feature("avx2")]
    pub const NAME: &str = "avx2";
    #[for_target_feature("avx512f")]
    pub const NAME: &str = "avx512f";

    /// `i32` (and `f32`) lanes in one register.
    #[for_target_feature("sse2")]
    pub const LANES: usize = 4;
    #[for_target_feature("avx2")]
    pub const LANES: usize = 8;
    #[for_target_feature("avx512f")]
    pub const LANES: usize = 16;

    #[for_target_feature("sse2")]
    pub type I32s = __m128i;
    #[for_target_feature("avx2")]
    pub type I32s = __m256i;
    #[for_target_feature("avx512f")]
    pub type I32s = __m512i;

    #[for_target_feature("sse2")]
    pub type F32s = __m128;
    #[for_target_feature("avx2")]
    pub type F32s = __m256;
    #[for_target_feature("avx512f")]
    pub type F32s = __m512;

    // ------------------------------------------------------------ SSE2 lanes
    #[for_target_feature("sse2")]
    fn load_i32(xs: &[i32; LANES]) -> I32s {
        // SAFETY: `xs` holds one register's worth; the load is unaligned.
        unsafe { _mm_loadu_si128(xs.as_ptr().cast()) }
    }

    #[for_target_feature("sse2")]
    fn load_f32(xs: &[f32; LANES]) -> F32s {
        // SAFETY: as above.
        unsafe { _mm_loadu_ps(xs.as_ptr()) }
    }

    #[for_target_feature("sse2")]
    fn zero_i32() -> I32s {
        _mm_setzero_si128()
    }

    #[for_target_feature("sse2")]
    fn zero_f32() -> F32s {
        _mm_setzero_ps()
    }

    #[for_target_feature("sse2")]
    fn add_i32(a: I32s, b: I32s) -> I32s {
        _mm_add_epi32(a, b)
    }

    /// SSE2 has no 32-bit lane multiply: multiply the even and the odd lanes
    /// into 64-bit products and interleave their low halves.
    #[for_target_feature("sse2")]
    fn mul_i32(a: I32s, b: I32s) -> I32s {
        let even = _mm_mul_epu32(a, b);
        let odd = _mm_mul_epu32(_mm_srli_epi64::<32>(a), _mm_srli_epi64::<32>(b));
        _mm_unpacklo_epi32(
            _mm_shuffle_epi32::<0b00_00_10_00>(even),
            _mm_shuffle_epi32::<0b00_00_10_00>(odd),
        )
    }

    #[for_target_feature("sse2")]
    fn mul_add_f32(acc: F32s, a: F32s, b: F32s) -> F32s {
        _mm_add_ps(acc, _mm_mul_ps(a, b))
    }

    #[for_target_feature("sse2")]
    pub fn hsum_i32(v: I32s) -> i32 {
        let v = _mm_add_epi32(v, _mm_shuffle_epi32::<0b01_00_11_10>(v));
        let v = _mm_add_epi32(v, _mm_shuffle_epi32::<0b10_11_00_01>(v));
        _mm_cvtsi128_si32(v)
    }

    // ------------------------------------------------------------ AVX2 lanes
    #[for_target_feature("avx2")]
    fn load_i32(xs: &[i32; LANES]) -> I32s {
        // SAFETY: `xs` holds one register's worth; the load is unaligned.
        unsafe { _mm256_loadu_si256(xs.as_ptr().cast()) }
    }

    #[for_target_feature("avx2")]
    fn load_f32(xs: &[f32; LANES]) -> F32s {
        // SAFETY: as above.
        unsafe { _mm256_loadu_ps(xs.as_ptr()) }
    }

    #[for_target_feature("avx2")]
    fn zero_i32() -> I32s {
        _mm256_setzero_si256()
    }

    #[for_target_feature("avx2")]
    fn zero_f32() -> F32s {
        _mm256_setzero_ps()
    }

    #[for_target_feature("avx2")]
    fn add_i32(a: I32s, b: I32s) -> I32s {
        _mm256_add_epi32(a, b)
    }

    #[for_target_feature("avx2")]
    fn mul_i32(a: I32s, b: I32s) -> I32s {
        _mm256_mullo_epi32(a, b)
    }

    #[for_target_feature("avx2")]
    fn mul_add_f32(acc: F32s, a: F32s, b: F32s) -> F32s {
        _mm256_add_ps(acc, _mm256_mul_ps(a, b))
    }

    /// Halves to 128 bits, then adds pairs with SSSE3's `hadd` (implied by
    /// AVX2).
    #[for_target_feature("avx2")]
    pub fn hsum_i32(v: I32s) -> i32 {
        let v = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256::<1>(v));
        let v = _mm_hadd_epi32(v, v);
        let v = _mm_hadd_epi32(v, v);
        _mm_cvtsi128_si32(v)
    }

    // --------------------------------------------------------- AVX-512 lanes
    #[for_target_feature("avx512f")]
    fn load_i32(xs: &[i32; LANES]) -> I32s {
        // SAFETY: `xs` holds one register's worth; the load is unaligned.
        unsafe { _mm512_loadu_si512(xs.as_ptr().cast()) }
    }

    #[for_target_feature("avx512f")]
    fn load_f32(xs: &[f32; LANES]) -> F32s {
        // SAFETY: as above.
        unsafe { _mm512_loadu_ps(xs.as_ptr()) }
    }

    #[for_target_feature("avx512f")]
    fn zero_i32() -> I32s {
        _mm512_setzero_si512()
    }

    #[for_target_feature("avx512f")]
    fn zero_f32() -> F32s {
        _mm512_setzero_ps()
    }

    #[for_target_feature("avx512f")]
    fn add_i32(a: I32s, b: I32s) -> I32s {
        _mm512_add_epi32(a, b)
    }

    #[for_target_feature("avx512f")]
    fn mul_i32(a: I32s, b: I32s) -> I32s {
        _mm512_mullo_epi32(a, b)
    }

    #[for_target_feature("avx512f")]
    fn mul_add_f32(acc: F32s, a: F32s, b: F32s) -> F32s {
        _mm512_fmadd_ps(a, b, acc)
    }

    #[for_target_feature("avx512f")]
    pub fn hsum_i32(v: I32s) -> i32 {
        _mm512_reduce_add_epi32(v)
    }

    // ------------------------------------------------- shared by every copy
    fn hsum_f32(v: F32s) -> f32 {
        // SAFETY: a vector of LANES f32 and an array of them have the same
        // size, and every bit pattern is a valid f32.
        let lanes: [f32; LANES] = unsafe { transmute::<F32s, [f32; LANES]>(v) };
        lanes.iter().sum()
    }

    /// Wrapping sum, one register at a time and two in flight.
    pub fn sum_i32(xs: &[i32]) -> i32 {
        let (mut a, mut b) = (zero_i32(), zero_i32());
        let mut pairs = xs.chunks_exact(2 * LANES);
        for pair in &mut pairs {
            let (x, y) = pair.split_at(LANES);
            a = add_i32(a, load_i32(x.try_into().unwrap()));
            b = add_i32(b, load_i32(y.try_into().unwrap()));
        }
        let rest = pairs.remainder();
        let mut total = hsum_i32(add_i32(a, b));
        for &x in rest {
            total = total.wrapping_add(x);
        }
        total
    }

    /// Wrapping dot product of the common prefix.
    pub fn dot_i32(a: &[i32], b: &[i32]) -> i32 {
        let n = a.len().min(b.len());
        let (a, b) = (&a[..n], &b[..n]);
        let mut acc = zero_i32();
        let (ca, cb) = (a.chunks_exact(LANES), b.chunks_exact(LANES));
        let (ra, rb) = (ca.remainder(), cb.remainder());
        for (x, y) in ca.zip(cb) {
            acc = add_i32(acc, mul_i32(load_i32(x.try_into().unwrap()), load_i32(y.try_into().unwrap())));
        }
        ra.iter().zip(rb).fold(hsum_i32(acc), |s, (&x, &y)| s.wrapping_add(x.wrapping_mul(y)))
    }

    /// Dot product of the common prefix, four registers of partial sums.
    pub fn dot_f32(a: &[f32], b: &[f32]) -> f32 {
        let n = a.len().min(b.len());
        let (a, b) = (&a[..n], &b[..n]);
        let mut acc = [zero_f32(); 4];
        let (ca, cb) = (a.chunks_exact(4 * LANES), b.chunks_exact(4 * LANES));
        let (ra, rb) = (ca.remainder(), cb.remainder());
        for (x, y) in ca.zip(cb) {
            for (k, acc) in acc.iter_mut().enumerate() {
                let r = k * LANES..(k + 1) * LANES;
                *acc = mul_add_f32(*acc, load_f32(x[r.clone()].try_into().unwrap()), load_f32(y[r].try_into().unwrap()));
            }
        }
        let head: f32 = acc.into_iter().map(hsum_f32).sum();
        head + ra.iter().zip(rb).map(|(&x, &y)| x * y).sum::<f32>()
    }

    /// A wrapping sum over slices pushed one after another.
    pub struct Accumulator {
        lanes: I32s,
        tail: i32,
    }

    impl Default for Accumulator {
        fn default() -> Self {
            Accumulator { lanes: zero_i32(), tail: 0 }
        }
    }

    impl Accumulator {
        pub fn push(&mut self, xs: &[i32]) {
            let chunks = xs.chunks_exact(LANES);
            self.tail = self.tail.wrapping_add(super::scalar::sum_i32(chunks.remainder()));
            for chunk in chunks {
                self.lanes = add_i32(self.lanes, load_i32(chunk.try_into().unwrap()));
            }
        }

        pub fn total(&self) -> i32 {
            hsum_i32(self.lanes).wrapping_add(self.tail)
        }
    }

    /// The copy's feature string: the entry point `simd::name()` tells which
    /// copy the entry points call.
    pub fn name() -> &'static str {
        NAME
    }

    /// `i32` lanes in one register of this copy.
    pub fn lanes() -> usize {
        LANES
    }

    /// Run once per copy, each compiled with its copy's features and run
    /// only on a CPU that has them.
    #[cfg(test)]
    mod tests {
        use super::*;

        /// Every length up to a few registers, so that every remainder is
        /// taken; values that make the sums and products wrap.
        #[test]
        fn kernels_agree_with_the_scalar_reference() {
            let xs: Vec<i32> = (0..5 * LANES as i32 + 3).map(|i| i.wrapping_mul(-0x61c8_8647) ^ i).collect();
            let fs: Vec<f32> = xs.iter().map(|&x| (x >> 20) as f32 / 2048.0).collect();
            for n in 0..=xs.len() {
                let (a, b) = (&xs[..n], &xs[xs.len() - n..]);
                assert_eq!(sum_i32(a), crate::scalar::sum_i32(a), "{NAME} sum_i32, n = {n}");
                assert_eq!(dot_i32(a, b), crate::scalar::dot_i32(a, b), "{NAME} dot_i32, n = {n}");
                let (x, y) = (&fs[..n], &fs[fs.len() - n..]);
                let exact = crate::scalar::dot_f32(x, y);
                let got = f64::from(dot_f32(x, y));
                assert!((got - exact).abs() <= 1e-3 * (1.0 + exact.abs()), "{NAME} dot_f32, n = {n}: {got} vs {exact}");
            }
        }

        /// The marked items of this copy, and nothing of another.
        #[test]
        fn lanes_and_types_are_the_copys_own() {
            assert_eq!(lanes(), LANES);
            assert_eq!(size_of::<I32s>(), 4 * LANES, "{NAME}");
            assert_eq!(size_of::<F32s>(), 4 * LANES, "{NAME}");
            let ones = [1; LANES];
            assert_eq!(hsum_i32(load_i32(&ones)), LANES as i32, "{NAME}");
        }
    }
}

/// The x86-64-v2 levels: dotted features name their copies with `_`
/// (`levels_sse4_1`, `levels_sse4_2_popcnt`) and keep the dot in their
/// markers. The SSE4.1 intrinsic `_mm_max_epi32` and `_popcnt64` are called
/// without `unsafe`, so these copies build only if they are compiled with
/// their features. Dispatched like `simd`: `levels::max` and the rest.
#[cfg(target_arch = "x86_64")]
#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "sse4.1", "sse4.2, popcnt")]
pub mod levels {
    use core::arch::x86_64::*;

    #[for_target_feature("sse2")]
    pub const NAME: &str = "sse2";
    #[for_target_feature("sse4.1")]
    pub const NAME: &str = "sse4.1";
    #[for_target_feature("sse4.2")]
    pub const NAME: &str = "sse4.2,popcnt";

    /// SSE2 has no 32-bit lane maximum: select by a comparison's mask.
    #[for_target_feature("sse2")]
    fn max_i32(a: __m128i, b: __m128i) -> __m128i {
        let a_greater = _mm_cmpgt_epi32(a, b);
        _mm_or_si128(_mm_and_si128(a_greater, a), _mm_andnot_si128(a_greater, b))
    }

    #[for_target_feature("sse4.1")]
    fn max_i32(a: __m128i, b: __m128i) -> __m128i {
        _mm_max_epi32(a, b)
    }

    /// SSE4.2 implies SSE4.1.
    #[for_target_feature("sse4.2")]
    fn max_i32(a: __m128i, b: __m128i) -> __m128i {
        _mm_max_epi32(a, b)
    }

    #[for_target_feature("sse2")]
    fn count_ones(x: u64) -> u32 {
        x.count_ones()
    }

    #[for_target_feature("sse4.1")]
    fn count_ones(x: u64) -> u32 {
        x.count_ones()
    }

    #[for_target_feature("popcnt")]
    fn count_ones(x: u64) -> u32 {
        _popcnt64(x as i64) as u32
    }

    /// The largest element, `i32::MIN` for none.
    pub fn max(xs: &[i32]) -> i32 {
        let mut acc = _mm_set1_epi32(i32::MIN);
        let chunks = xs.chunks_exact(4);
        let rest = chunks.remainder();
        for chunk in chunks {
            // SAFETY: the chunk holds four i32; the load is unaligned.
            acc = max_i32(acc, unsafe { _mm_loadu_si128(chunk.as_ptr().cast()) });
        }
        // SAFETY: same size, and every bit pattern is a valid i32.
        let lanes: [i32; 4] = unsafe { core::mem::transmute::<__m128i, [i32; 4]>(acc) };
        lanes.into_iter().chain(rest.iter().copied()).fold(i32::MIN, i32::max)
    }

    /// The set bits of all of `xs`.
    pub fn popcount(xs: &[u64]) -> u32 {
        xs.iter().map(|&x| count_ones(x)).sum()
    }

    /// The copy's feature string.
    pub fn name() -> &'static str {
        NAME
    }
}
