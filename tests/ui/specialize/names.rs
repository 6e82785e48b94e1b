//@ check-expand
// Each copy is named after the module and its feature string, a comma
// becoming an underscore; code outside uses the names. A feature string
// with any other character cannot make a name: the module becomes one error
// at that string.
#![deny(warnings)]

#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2,fma", r"bmi1,bmi2",)]
pub mod kernels {
    pub fn one() -> u32 {
        1
    }
}

pub fn every_copy() -> u32 {
    kernels_sse2::one() + kernels_avx2_fma::one() + kernels_bmi1_bmi2::one()
}

#[tfwrap::unsafe_target_feature_specialize("sse2", "sse4.1")] //~ ERROR 52: `simd_sse4.1` is not a valid module name: feature strings used by unsafe_target_feature_specialize may hold only identifier characters, commas and spaces
pub mod simd {}

#[tfwrap::unsafe_target_feature_specialize("avx512-f")] //~ ERROR 44: `wide_avx512-f` is not a valid module name: feature strings used by unsafe_target_feature_specialize may hold only identifier characters, commas and spaces
pub mod wide {}
