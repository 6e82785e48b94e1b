//@ check-expand
// Each copy is named after the module and its feature string, a comma or a
// dot becoming an underscore; code outside uses the names. A feature string
// with any other character cannot make a name: the module becomes one error
// at that string.
#![deny(warnings)]

#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2,fma", r"bmi1,bmi2", "sse4.1", "sse4.2, popcnt",)]
pub mod kernels {
    pub fn one() -> u32 {
        1
    }
    // The filter keeps the dot.
    #[for_target_feature("sse4.2")]
    pub const POPCNT: bool = true;
}

pub fn every_copy() -> u32 {
    kernels_sse2::one()
        + kernels_avx2_fma::one()
        + kernels_bmi1_bmi2::one()
        + kernels_sse4_1::one()
        + u32::from(kernels_sse4_2_popcnt::POPCNT)
}

#[tfwrap::unsafe_target_feature_specialize("sse2", "sse4.1+")] //~ ERROR 52: `simd_sse4_1+` is not a valid module name: feature strings used by unsafe_target_feature_specialize may hold only identifier characters, commas and spaces
pub mod simd {}

#[tfwrap::unsafe_target_feature_specialize("avx512-f")] //~ ERROR 44: `wide_avx512-f` is not a valid module name: feature strings used by unsafe_target_feature_specialize may hold only identifier characters, commas and spaces
pub mod wide {}
