// A fixture without expectations must compile: both macros on ordinary code.
#![deny(warnings)]

#[tfwrap::unsafe_target_feature("avx2")]
pub fn scale<T: Copy + core::ops::Mul<Output = T>>(values: &mut [T], by: T) {
    for v in values.iter_mut() {
        *v = *v * by;
    }
}

#[tfwrap::unsafe_target_feature_specialize("sse2")]
pub mod kernels {
    pub fn dot(a: &[f32], b: &[f32]) -> f32 {
        a.iter().zip(b).map(|(x, y)| x * y).sum()
    }
}
