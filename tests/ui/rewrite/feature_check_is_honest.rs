//@ edition: 2024
// The proof that #[unsafe_target_feature] really enables the feature rests
// on rustc refusing a safe call of a target-feature intrinsic where the
// feature is not enabled. These are the refusals; the same body under the
// attribute for "avx2" compiles (tests/crates/run-pass).
#![deny(unsafe_op_in_unsafe_fn)]

use core::arch::x86_64::{__m256i, _mm256_add_epi32};

pub fn plain(a: __m256i, b: __m256i) -> __m256i {
    _mm256_add_epi32(a, b) //~ ERROR 5: call to function `_mm256_add_epi32` with `#[target_feature]` is unsafe and requires unsafe block
}

pub unsafe fn unsafe_without_feature(a: __m256i, b: __m256i) -> __m256i {
    _mm256_add_epi32(a, b) //~ ERROR 5: call to function `std::arch::x86_64::_mm256_add_epi32` with `#[target_feature]` is unsafe and requires unsafe block
}

// The feature string is what counts: "sse2" does not allow an avx2 call.
#[tfwrap::unsafe_target_feature("sse2")]
pub fn other_feature(a: __m256i, b: __m256i) -> __m256i {
    _mm256_add_epi32(a, b) //~ ERROR 5: call to function `_mm256_add_epi32` with `#[target_feature]` is unsafe and requires unsafe block
}
