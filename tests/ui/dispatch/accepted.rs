//@ check-expand
// What the entry points accept beside the errors of the other fixtures:
// versions whose parameters are named differently, a function that only
// some copies have (with a fallback, which then serves every entry point
// where no copy runs), a private function named `copies`, and the arguments
// in either order. Must compile.
#[tfwrap::dispatch(static, fallback = crate::scalar)]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod simd {
    #[for_target_feature("sse2")]
    pub fn f(a: u32) -> u32 {
        a
    }
    #[for_target_feature("avx2")]
    pub fn f(b: u32) -> u32 {
        b
    }
    #[for_target_feature("avx2")]
    pub fn only_avx2(a: u32) -> u32 {
        a
    }
    #[allow(dead_code)]
    fn copies() {}
}

pub mod scalar {
    pub fn f(a: u32) -> u32 {
        a
    }
    pub fn only_avx2(a: u32) -> u32 {
        a
    }
}

pub fn call() -> u32 {
    let level: Option<simd::copies::Level> = simd::copies::best();
    simd::f(1) + simd::only_avx2(2) + level.map_or(0, |l| (l.fns.f)(3))
}
