//! AVX2 code under `#[tfwrap::unsafe_target_feature("avx2")]`, compiled by
//! rustc 1.63. Intrinsic calls sit in `unsafe` blocks: before Rust 1.86 even
//! the arithmetic intrinsics are unsafe to call. src/dispatch.rs adds a
//! module under `#[tfwrap::dispatch]`: entry points, the copies' table and
//! per-copy tests (tests/dispatch_limit.rs uses `limit`).
//!
//! The crate forbids `unsafe_op_in_unsafe_fn`, as the macro's own output
//! does: both must hold together with every form of the macros.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]
#![forbid(unsafe_op_in_unsafe_fn)]

#[cfg(target_arch = "x86")]
use std::arch::x86::*;
#[cfg(target_arch = "x86_64")]
use std::arch::x86_64::*;

#[cfg(target_arch = "x86_64")]
pub mod real_code;

#[cfg(target_arch = "x86_64")]
mod dispatch;
#[cfg(target_arch = "x86_64")]
pub use dispatch::*;

/// Lane-wise sum of two arrays of eight `i32`.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn add_lanes(a: &[i32; 8], b: &[i32; 8]) -> [i32; 8] {
    let mut out = [0i32; 8];
    // SAFETY: both arrays hold eight i32, the accesses are unaligned, and the
    // function is compiled with AVX2.
    unsafe {
        let x = _mm256_loadu_si256(a.as_ptr() as *const __m256i);
        let y = _mm256_loadu_si256(b.as_ptr() as *const __m256i);
        _mm256_storeu_si256(out.as_mut_ptr() as *mut __m256i, _mm256_add_epi32(x, y));
    }
    out
}

/// A generic function with a lifetime and a where clause.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn largest<'a, T>(values: &'a [T]) -> Option<&'a T>
where
    T: PartialOrd,
{
    let mut best = values.first()?;
    for v in values {
        if v > best {
            best = v;
        }
    }
    Some(best)
}

/// Stamps out a function from a fragment: `$factor` must stay grouped.
macro_rules! scaled {
    ($name:ident, $factor:expr) => {
        #[tfwrap::unsafe_target_feature("avx2")]
        pub fn $name(x: u64) -> u64 {
            x * $factor
        }
    };
}

scaled!(times_two_plus_three, 2 + 3);

/// Eight lanes of `i32`, with methods compiled for AVX2.
pub struct Lanes(pub [i32; 8]);

#[tfwrap::unsafe_target_feature("avx2")]
impl Lanes {
    /// The sum of the lanes.
    pub fn sum(&self) -> i32 {
        self.0.iter().sum()
    }

    /// All lanes set to `x`; `None` for a negative one.
    pub fn splat(x: i32) -> Option<Self> {
        if x < 0 {
            None
        } else {
            Some(Lanes([x; 8]))
        }
    }
}

/// A module rewritten as a whole.
#[tfwrap::unsafe_target_feature("avx2")]
pub mod kernels {
    /// The number of bytes equal to `b`.
    pub fn count(bytes: &[u8], b: u8) -> usize {
        bytes.iter().filter(|&&x| x == b).count()
    }
}

/// One copy per feature set: `dot_sse2` and `dot_avx2`.
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod dot {
    /// The dot product of two slices.
    pub fn dot(a: &[f32], b: &[f32]) -> f32 {
        a.iter().zip(b).map(|(x, y)| x * y).sum()
    }
}

/// Whether the AVX2 versions may be called on this CPU.
pub fn has_avx2() -> bool {
    is_x86_feature_detected!("avx2")
}
