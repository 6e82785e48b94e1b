//! Functions rewritten by `#[unsafe_target_feature]` compute the same results
//! as the code written by hand, and their bodies really are compiled with the
//! feature: with `unsafe_op_in_unsafe_fn` denied, a body that calls a safe
//! AVX2 intrinsic without an `unsafe` block compiles only inside a function
//! that enables AVX2.
#![deny(unsafe_op_in_unsafe_fn)]
#![cfg(target_arch = "x86_64")]

use core::arch::x86_64::{__m256i, _mm256_add_epi32, _mm256_set1_epi32, _mm256_setzero_si256};
use tfwrap::unsafe_target_feature;

pub mod backend;
pub mod impls;
pub mod fragments;

/// Adds `x` to each of eight lanes with a safe AVX2 intrinsic.
#[unsafe_target_feature("avx2")]
pub fn splat_add(x: i32, y: i32) -> [i32; 8] {
    let v: __m256i = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_set1_epi32(y));
    // SAFETY: __m256i and [i32; 8] have the same size, and every bit pattern is valid.
    unsafe { core::mem::transmute::<__m256i, [i32; 8]>(v) }
}

/// A raw feature string.
#[unsafe_target_feature(r"avx2")]
pub fn zero_lanes() -> [i32; 8] {
    // SAFETY: as above.
    unsafe { core::mem::transmute::<__m256i, [i32; 8]>(_mm256_setzero_si256()) }
}

/// Several features in one string.
#[unsafe_target_feature("avx2,fma")]
pub fn fused(a: f64, b: f64, c: f64) -> f64 {
    use core::arch::x86_64::{_mm_cvtsd_f64, _mm_fmadd_sd, _mm_set_sd};
    _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)))
}

/// A space after the comma, as people write lists: `enable` gets the
/// features without it, which rustc would otherwise reject.
#[unsafe_target_feature("avx2, fma")]
pub fn fused_spaced(a: f64, b: f64, c: f64) -> f64 {
    use core::arch::x86_64::{_mm_cvtsd_f64, _mm_fmadd_sd, _mm_set_sd};
    _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)))
}

/// Generic with a turbofish, a where clause and a const parameter.
#[unsafe_target_feature("avx2")]
pub fn fold_sum<T, const N: usize>(xs: [T; N]) -> T
where
    T: Copy + Default + core::ops::Add<Output = T>,
{
    xs.iter().fold(T::default(), |a, &b| a + b)
}

/// Late-bound lifetimes: the commonest borrowing shape.
#[unsafe_target_feature("avx2")]
pub fn longest<'a>(a: &'a str, b: &'a str) -> &'a str {
    if b.len() > a.len() { b } else { a }
}

/// An early-bound lifetime (it appears in a bound) next to a type parameter.
#[unsafe_target_feature("avx2")]
pub fn first_ref<'a, T: 'a + ?Sized>(xs: &'a [&'a T]) -> &'a T {
    xs[0]
}

/// Patterns reduced to names: `mut`, `ref`, `@` and wildcards.
#[unsafe_target_feature("avx2")]
#[allow(clippy::redundant_pattern, clippy::toplevel_ref_arg)] // the patterns are the point
pub fn patterns(mut count: u32, ref label: String, all @ _: u8, _: u16, _: ()) -> (u32, usize, u8) {
    count += 1;
    (count, label.len(), all)
}

/// A raw identifier as the function name.
#[unsafe_target_feature("avx2")]
pub fn r#try(x: u32) -> Option<u32> {
    x.checked_mul(2)
}

/// Doc comments, `allow`, `deny`, `cfg` and an inner attribute all stay
/// with the outer function.
#[unsafe_target_feature("avx2")]
#[allow(clippy::needless_return)]
#[deny(unused_variables)]
#[cfg(target_arch = "x86_64")]
#[inline(always)]
pub fn documented(x: u64) -> u64 {
    #![allow(unused_mut)]
    let mut y = x;
    return y.rotate_left(3);
}

/// The feature string forwarded through `macro_rules!`, once per feature.
macro_rules! lane_count {
    ($($feature:literal => $name:ident),*) => {
        $(
            #[unsafe_target_feature($feature)]
            pub fn $name() -> usize {
                core::mem::size_of::<__m256i>() / core::mem::size_of::<i32>()
            }
        )*
    };
}
lane_count!("avx2" => lanes_avx2, "avx" => lanes_avx);

/// An `unsafe fn` only gains the attribute.
///
/// # Safety
/// `p` is valid for reading an `i32`, and the CPU has AVX2.
#[unsafe_target_feature("avx2")]
pub unsafe fn already_unsafe(p: *const i32) -> i32 {
    // SAFETY: the caller passes a valid pointer.
    unsafe { *p }
}

#[cfg(test)]
mod tests {
    // Unused when the guarded tests are compiled out.
    #[allow(unused_imports)]
    use super::*;
    use tfwrap::unsafe_target_feature;

    // Compiled only when the crate itself is built with AVX2 enabled
    // (RUSTFLAGS="-C target-feature=+avx2"); the test script checks both ways.
    #[unsafe_target_feature("avx2")]
    #[test]
    fn guarded_by_avx2() {
        assert_eq!(splat_add(1, 2), [3; 8]);
    }

    // Needs both features: guarded by `all(target_feature = ..., ...)`.
    #[unsafe_target_feature("avx2,fma")]
    #[test]
    fn guarded_by_avx2_and_fma() {
        assert_eq!(fused(2.0, 3.0, 1.0), 7.0);
    }
}
