//@ check-expand
// `#[for_target_feature("name")]` on an item directly inside the module
// keeps it only in the copies whose features include that name, and is
// removed there. A marker whose argument is not one string literal replaces
// the copy with the error (malformed_markers.rs has several copies).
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
