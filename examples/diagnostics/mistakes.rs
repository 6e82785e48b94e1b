//! Common mistakes with `#[unsafe_target_feature]`, and where the errors land.
//! `tfwrap-expand examples/diagnostics/mistakes.rs` prints each one rustc-style.
//! (Not a Cargo example: it is meant not to compile.)

use tfwrap::unsafe_target_feature;

pub struct Lanes([f32; 8]);

impl Lanes {
    // The attribute belongs on the `impl` block when a method takes `self`.
    #[unsafe_target_feature("avx2")]
    pub fn sum(&self) -> f32 {
        self.0.iter().sum()
    }

    // So it does when the signature names `Self`.
    #[unsafe_target_feature("avx2")]
    pub fn splat(x: f32) -> Self {
        Lanes([x; 8])
    }
}

// The feature is a string literal, not an identifier.
#[unsafe_target_feature(avx2)]
pub fn double(x: f32) -> f32 {
    x * 2.0
}

// Only identifier and `_` parameter patterns can be forwarded.
#[unsafe_target_feature("avx2")]
pub fn add((a, b): (f32, f32)) -> f32 {
    a + b
}

// A `const fn` cannot call a target-feature function.
#[unsafe_target_feature("avx2")]
pub const fn zero() -> f32 {
    0.0
}

// Fine: rewritten into a safe wrapper around an AVX2 inner function.
#[unsafe_target_feature("avx2")]
pub fn scale(xs: &mut [f32], by: f32) {
    for x in xs {
        *x *= by;
    }
}
