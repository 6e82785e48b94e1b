//@ check-expand
// `#[for_target_feature("name")]` on an item directly inside the module
// keeps it only in the copies whose features include that name, and is
// removed there. A marker whose argument is not one string literal replaces
// the copy with the error (per_copy.rs has several copies). A marker that
// names no feature of any copy would drop its item from all of them: the
// module becomes that one error, at the marker's string.
#![deny(warnings)]

#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2,fma")]
pub mod lanes {
    #[for_target_feature("sse2")]
    pub const WIDTH: usize = 4;
    #[for_target_feature("avx2")]
    pub const WIDTH: usize = 8;
    // One name of a copy with several features is enough.
    #[for_target_feature("fma")]
    pub fn fused(a: f64, b: f64, c: f64) -> f64 {
        a.mul_add(b, c)
    }
}

pub fn widths() -> (usize, usize, f64) {
    (lanes_sse2::WIDTH, lanes_avx2_fma::WIDTH, lanes_avx2_fma::fused(1.0, 2.0, 3.0))
}

#[tfwrap::unsafe_target_feature_specialize("sse2")]
pub mod empty_marker {
    #[for_target_feature()] //~ ERROR 26: unexpected end of input, expected string literal
    pub const WIDTH: usize = 8;
}

pub struct Buf(pub Vec<u8>);

#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod no_copy_matches {
    #[for_target_feature("AVX2")] //~ ERROR 26: no copy has the feature `AVX2` (the copies' features: sse2, avx2)
    impl Drop for super::Buf {
        fn drop(&mut self) {}
    }
}

// A marker names one feature, never several.
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2,fma", conditional("avx512f", any()), "avx2")]
pub mod marker_with_a_comma {
    #[for_target_feature("avx2,fma")] //~ ERROR 26: no copy has the feature `avx2,fma` (the copies' features: sse2, avx2, fma, avx512f)
    pub const WIDTH: usize = 8;
}

// Every marker that no copy matches is reported at once.
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod several_markers_match_no_copy {
    #[for_target_feature("avx")] //~ ERROR 26: no copy has the feature `avx` (the copies' features: sse2, avx2)
    pub const WIDTH: usize = 8;
    #[for_target_feature("sse2")]
    pub const LANES: usize = 4;
    #[for_target_feature("sse")] //~ ERROR 26: no copy has the feature `sse` (the copies' features: sse2, avx2)
    pub const HALF: usize = 2;
}
