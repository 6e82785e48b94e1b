//! A SIMD backend written as one module under `#[unsafe_target_feature]`:
//! every function and impl inside, at every depth, is compiled with AVX2, and
//! the other items (imports, constants, types, a trait with default methods,
//! a macro, an extern block, a static) are kept as written. The parent module
//! holds the scalar reference and dispatches on run-time detection.

use core::arch::x86_64::__m256i;
use tfwrap::unsafe_target_feature;

/// Scalar code the backend is checked against.
pub mod scalar {
    use super::avx2::{Op, Stats};

    pub fn stats(xs: &[i32]) -> Option<Stats> {
        let (&first, _) = xs.split_first()?;
        Some(xs.iter().fold(
            Stats { min: first, max: first, sum: 0, len: 0 },
            |s, &x| Stats { min: s.min.min(x), max: s.max.max(x), sum: s.sum + i64::from(x), len: s.len + 1 },
        ))
    }

    pub fn apply(op: Op, a: i32, b: i32) -> i32 {
        match op {
            Op::Add => a.wrapping_add(b),
            Op::Min => a.min(b),
            Op::Max => a.max(b),
            Op::Xor => a ^ b,
        }
    }

    pub fn dot(a: &[i32], b: &[i32]) -> i64 {
        a.iter().zip(b).map(|(&x, &y)| i64::from(x) * i64::from(y)).sum()
    }
}

/// Lanes in `v`, first lane first (used by the scalar side of tests).
pub fn to_lanes(v: __m256i) -> [i32; 8] {
    // SAFETY: __m256i and [i32; 8] have the same size and no invalid bit patterns.
    unsafe { core::mem::transmute(v) }
}

/// Absolute values, vectorised where the CPU allows.
pub fn abs_in_place(xs: &mut [i32]) {
    if is_x86_feature_detected!("avx2") {
        avx2::abs_in_place(xs);
    } else {
        xs.iter_mut().for_each(|x| *x = x.wrapping_abs());
    }
}

/// Lanes in reverse order, through the backend's static permutation table.
pub fn reverse8(x: [i32; 8]) -> Option<[i32; 8]> {
    is_x86_feature_detected!("avx2").then(|| avx2::reverse8(x))
}

#[unsafe_target_feature("avx2")]
pub mod avx2 {
    //! The AVX2 backend. Everything here assumes the CPU has AVX2; callers
    //! check with `is_x86_feature_detected!` first.

    use super::*;
    use core::arch::x86_64::{
        _mm256_abs_epi32, _mm256_add_epi32, _mm256_add_epi64, _mm256_castsi256_si128,
        _mm256_cvtepi32_epi64, _mm256_extracti128_si256, _mm256_loadu_si256, _mm256_max_epi32,
        _mm256_min_epi32, _mm256_mul_epi32, _mm256_permutevar8x32_epi32, _mm256_set1_epi32,
        _mm256_setzero_si256, _mm256_srli_epi64, _mm256_storeu_si256, _mm256_xor_si256,
    };
    use core::ops::Add;

    /// Lanes per register.
    pub const LANES: usize = 8;
    const EMPTY_MIN: i32 = i32::MAX;

    /// Minimum, maximum, sum and count of a run of lanes.
    #[derive(Clone, Copy, Debug, PartialEq, Eq)]
    pub struct Stats {
        pub min: i32,
        pub max: i32,
        pub sum: i64,
        pub len: usize,
    }

    /// A lane-wise binary operation.
    #[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
    pub enum Op {
        Add,
        Min,
        Max,
        Xor,
    }

    /// A lane-wise kernel. The trait and its default methods are kept as
    /// written: the default bodies are plain scalar code.
    pub trait Kernel {
        fn lanes(&self, a: __m256i, b: __m256i) -> __m256i;
        fn scalar(&self, a: i32, b: i32) -> i32;
        fn name(&self) -> &'static str {
            "kernel"
        }
        fn tail(&self, a: &[i32], b: &[i32], out: &mut [i32]) {
            for ((o, &x), &y) in out.iter_mut().zip(a).zip(b) {
                *o = self.scalar(x, y);
            }
        }
    }

    /// Reads eight lanes from a slice that holds exactly eight.
    macro_rules! load8 {
        ($chunk:expr) => {
            load(<&[i32; 8]>::try_from($chunk).expect("eight lanes"))
        };
    }

    /// Folds a register into running minimum and maximum registers.
    macro_rules! min_max {
        ($lo:ident, $hi:ident, $v:expr) => {{
            let v = $v;
            $lo = _mm256_min_epi32($lo, v);
            $hi = _mm256_max_epi32($hi, v);
        }};
    }

    #[cfg(target_arch = "x86_64")]
    pub const HAS_BACKEND: bool = true;

    /// A static permutation table; statics are kept as written.
    static REVERSE: [i32; 8] = [7, 6, 5, 4, 3, 2, 1, 0];

    unsafe extern "C" {
        /// The C library's `abs`, for the tail of `abs_in_place`.
        safe fn abs(x: i32) -> i32;
    }

    fn load(lanes: &[i32; 8]) -> __m256i {
        // SAFETY: `lanes` is eight readable i32s; loadu has no alignment need.
        unsafe { _mm256_loadu_si256(lanes.as_ptr().cast()) }
    }

    fn store(lanes: &mut [i32; 8], v: __m256i) {
        // SAFETY: `lanes` is eight writable i32s.
        unsafe { _mm256_storeu_si256(lanes.as_mut_ptr().cast(), v) }
    }

    /// Adds the eight lanes of `v`, widened to i64, into `acc`'s four lanes.
    fn widen_add(acc: __m256i, v: __m256i) -> __m256i {
        let lo = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(v));
        let hi = _mm256_cvtepi32_epi64(_mm256_extracti128_si256::<1>(v));
        _mm256_add_epi64(acc, _mm256_add_epi64(lo, hi))
    }

    /// Statistics of `xs`, or `None` when it is empty.
    pub fn stats(xs: &[i32]) -> Option<Stats> {
        if xs.is_empty() {
            return None;
        }
        let mut lo = _mm256_set1_epi32(EMPTY_MIN);
        let mut hi = _mm256_set1_epi32(i32::MIN);
        let mut sum = _mm256_setzero_si256();
        let mut chunks = xs.chunks_exact(LANES);
        for chunk in chunks.by_ref() {
            let v = load8!(chunk);
            min_max!(lo, hi, v);
            sum = widen_add(sum, v);
        }
        let vector = Stats {
            min: reduce::hmin(lo),
            max: reduce::hmax(hi),
            sum: reduce::hsum64(sum),
            len: xs.len() - chunks.remainder().len(),
        };
        Some(chunks.remainder().iter().fold(vector, |s, &x| s + Stats { min: x, max: x, sum: i64::from(x), len: 1 }))
    }

    /// Sum of `len` lanes at `p`.
    ///
    /// # Safety
    /// `p` is valid for reading `len` `i32`s, and the CPU has AVX2.
    pub unsafe fn sum_raw(p: *const i32, len: usize) -> i64 {
        let mut acc = _mm256_setzero_si256();
        let mut i = 0;
        while i + LANES <= len {
            // SAFETY: lanes i..i + 8 are readable by the caller's promise.
            let v = unsafe { _mm256_loadu_si256(p.add(i).cast()) };
            acc = widen_add(acc, v);
            i += LANES;
        }
        let mut total = reduce::hsum64(acc);
        while i < len {
            // SAFETY: as above, i < len.
            total += i64::from(unsafe { *p.add(i) });
            i += 1;
        }
        total
    }

    /// `out[i] = k(a[i], b[i])` over the common length of the three slices.
    pub fn zip_with<K>(k: &K, a: &[i32], b: &[i32], out: &mut [i32])
    where
        K: Kernel + ?Sized,
    {
        let n = a.len().min(b.len()).min(out.len());
        let whole = n - n % LANES;
        for ((ca, cb), co) in a[..whole]
            .chunks_exact(LANES)
            .zip(b[..whole].chunks_exact(LANES))
            .zip(out[..whole].chunks_exact_mut(LANES))
        {
            let r = k.lanes(load8!(ca), load8!(cb));
            store(co.try_into().expect("eight lanes"), r);
        }
        k.tail(&a[whole..n], &b[whole..n], &mut out[whole..n]);
    }

    /// Wrapping absolute values; the tail goes through the C library.
    pub(crate) fn abs_in_place(xs: &mut [i32]) {
        let mut chunks = xs.chunks_exact_mut(LANES);
        for chunk in chunks.by_ref() {
            let lanes: &mut [i32; 8] = chunk.try_into().expect("eight lanes");
            let v = _mm256_abs_epi32(load(lanes));
            store(lanes, v);
        }
        for x in chunks.into_remainder() {
            // C's abs(INT_MIN) is undefined; wrapping_abs keeps it.
            *x = if *x == i32::MIN { *x } else { abs(*x) };
        }
    }

    pub(super) fn reverse8(x: [i32; 8]) -> [i32; 8] {
        let mut out = [0; 8];
        store(&mut out, _mm256_permutevar8x32_epi32(load(&x), load(&REVERSE)));
        out
    }

    /// Never compiled: a `cfg` kept on the rewritten function keeps its
    /// (ill-typed) body out of the build.
    #[cfg(any())]
    pub fn not_built() -> i32 {
        this_name_does_not_exist()
    }

    impl Stats {
        /// Statistics of two runs together.
        pub fn merge(self, other: Self) -> Self {
            let lo = _mm256_min_epi32(_mm256_set1_epi32(self.min), _mm256_set1_epi32(other.min));
            let hi = _mm256_max_epi32(_mm256_set1_epi32(self.max), _mm256_set1_epi32(other.max));
            Stats {
                min: reduce::lanes_of(lo)[0],
                max: reduce::lanes_of(hi)[0],
                sum: self.sum + other.sum,
                len: self.len + other.len,
            }
        }

        pub fn mean(&self) -> Option<f64> {
            (self.len > 0).then(|| self.sum as f64 / self.len as f64)
        }
    }

    impl Add for Stats {
        type Output = Self;

        fn add(self, rhs: Self) -> Self::Output {
            let _ = _mm256_xor_si256(_mm256_setzero_si256(), _mm256_setzero_si256());
            self.merge(rhs)
        }
    }

    impl Op {
        pub const ALL: [Op; 4] = [Op::Add, Op::Min, Op::Max, Op::Xor];
    }

    impl Kernel for Op {
        fn lanes(&self, a: __m256i, b: __m256i) -> __m256i {
            match self {
                Op::Add => _mm256_add_epi32(a, b),
                Op::Min => _mm256_min_epi32(a, b),
                Op::Max => _mm256_max_epi32(a, b),
                Op::Xor => _mm256_xor_si256(a, b),
            }
        }

        fn scalar(&self, a: i32, b: i32) -> i32 {
            let r = self.lanes(_mm256_set1_epi32(a), _mm256_set1_epi32(b));
            reduce::lanes_of(r)[0]
        }

        fn name(&self) -> &'static str {
            match self {
                Op::Add => "add",
                Op::Min => "min",
                Op::Max => "max",
                Op::Xor => "xor",
            }
        }
    }

    /// Horizontal reductions: a nested module, rewritten as well.
    pub mod reduce {
        use super::*;
        use core::arch::x86_64::{_mm256_permute2x128_si256, _mm256_shuffle_epi32};

        pub(super) fn lanes_of(v: __m256i) -> [i32; 8] {
            let mut out = [0; 8];
            store(&mut out, v);
            out
        }

        /// Folds the lanes of `v` with `f`, pairing lanes eight apart, then
        /// four, then two.
        fn fold(v: __m256i, f: impl Fn(__m256i, __m256i) -> __m256i) -> i32 {
            let v = f(v, _mm256_permute2x128_si256::<0x01>(v, v));
            let v = f(v, _mm256_shuffle_epi32::<0b01_00_11_10>(v));
            let v = f(v, _mm256_shuffle_epi32::<0b10_11_00_01>(v));
            lanes_of(v)[0]
        }

        pub fn hmin(v: __m256i) -> i32 {
            // The closure is compiled with the feature of its enclosing function.
            fold(v, |a, b| _mm256_min_epi32(a, b))
        }

        pub fn hmax(v: __m256i) -> i32 {
            fold(v, |a, b| _mm256_max_epi32(a, b))
        }

        pub fn hsum(v: __m256i) -> i32 {
            fold(v, |a, b| _mm256_add_epi32(a, b))
        }

        /// Sum of four i64 lanes.
        pub fn hsum64(v: __m256i) -> i64 {
            let l = lanes_of(v);
            let pair = |i: usize| i64::from(l[i] as u32) | (i64::from(l[i + 1]) << 32);
            pair(0) + pair(2) + pair(4) + pair(6)
        }

        /// Two levels down.
        pub mod products {
            use super::super::*;

            /// Dot product with 64-bit products and sums.
            pub fn dot(a: &[i32], b: &[i32]) -> i64 {
                let n = a.len().min(b.len());
                let mut acc = _mm256_setzero_si256();
                let mut i = 0;
                while i + LANES <= n {
                    let (x, y) = (load8!(&a[i..i + LANES]), load8!(&b[i..i + LANES]));
                    // `_mm256_mul_epi32` multiplies the even lanes; shift the odd ones down.
                    let even = _mm256_mul_epi32(x, y);
                    let odd = _mm256_mul_epi32(_mm256_srli_epi64::<32>(x), _mm256_srli_epi64::<32>(y));
                    acc = _mm256_add_epi64(acc, _mm256_add_epi64(even, odd));
                    i += LANES;
                }
                let tail: i64 = a[i..n].iter().zip(&b[i..n]).map(|(&x, &y)| i64::from(x) * i64::from(y)).sum();
                super::hsum64(acc) + tail
            }
        }
    }
}
