// A marked item is really absent from the copies whose features do not
// include its name, and so is a conditional copy whose cfg does not hold.
// The errors are rustc's own, so no `check-expand`.
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2", conditional("avx512f", any()))]
pub mod fine {
    #[for_target_feature("avx2")]
    pub const WIDTH: usize = 8;
}

pub fn width() -> usize {
    fine_avx2::WIDTH + fine_sse2::WIDTH //~ ERROR 35: cannot find value `WIDTH` in module `fine_sse2`
}

pub fn conditional_copy() -> usize {
    fine_avx512f::WIDTH //~ ERROR 5: cannot find module or crate `fine_avx512f` in this scope
}
