//! Sums a slice of `i32` eight lanes at a time with AVX2 when the CPU has it,
//! and with plain scalar code otherwise. `sum_avx2` is a safe function: the
//! macro compiles its body with AVX2 enabled and keeps callers safe, so the
//! only rule left is to call it on a CPU that has the feature.
//!
//! See the expansion: `tfwrap-expand examples/simd_sum.rs`
//! Run it:            `cargo run --example simd_sum`

#[cfg(target_arch = "x86_64")]
use core::arch::x86_64::{
    __m256i, _mm256_add_epi32, _mm256_loadu_si256, _mm256_setzero_si256, _mm256_storeu_si256,
};

/// Adds the lanes eight at a time, then the remainder one by one.
#[cfg(target_arch = "x86_64")]
#[tfwrap::unsafe_target_feature("avx2")]
#[inline]
pub fn sum_avx2(xs: &[i32]) -> i32 {
    let mut acc = _mm256_setzero_si256();
    let chunks = xs.chunks_exact(8);
    let rest = chunks.remainder();
    for chunk in chunks {
        // SAFETY: `chunk` holds eight i32, and the load is unaligned.
        let lanes = unsafe { _mm256_loadu_si256(chunk.as_ptr().cast::<__m256i>()) };
        acc = _mm256_add_epi32(acc, lanes);
    }
    let mut out = [0i32; 8];
    // SAFETY: `out` has room for eight i32.
    unsafe { _mm256_storeu_si256(out.as_mut_ptr().cast::<__m256i>(), acc) };
    out.iter().chain(rest).fold(0, |a: i32, &b| a.wrapping_add(b))
}

/// The portable fallback.
pub fn sum_scalar(xs: &[i32]) -> i32 {
    xs.iter().fold(0, |a: i32, &b| a.wrapping_add(b))
}

/// Picks the fastest version this CPU supports.
pub fn sum(xs: &[i32]) -> i32 {
    #[cfg(target_arch = "x86_64")]
    if is_x86_feature_detected!("avx2") {
        return sum_avx2(xs);
    }
    sum_scalar(xs)
}

fn main() {
    let xs: Vec<i32> = (1..=1000).collect();
    let total = sum(&xs);
    assert_eq!(total, sum_scalar(&xs));
    println!("sum of 1..=1000 = {total}");
}
