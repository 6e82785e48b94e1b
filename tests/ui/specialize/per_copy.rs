// What rustc sees of each copy, so no `check-expand` here.
//
// A malformed marker replaces every copy with its error, all at the same
// token. rustc shows a diagnostic repeated at one span once; tfwrap-expand
// reports it once per copy, which tests/cli (markers_per_copy) checks.
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod malformed {
    #[for_target_feature(avx2)] //~ ERROR 26: expected string literal
    pub const WIDTH: usize = 8;
    pub fn untouched() {}
}

#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod too_many {
    #[for_target_feature("sse2", "avx2")] //~ ERROR 32: unexpected token
    pub const WIDTH: usize = 8;
}
