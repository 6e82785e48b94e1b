//! The crate benches/dispatch_call.sh measures: one specialised module with
//! one tiny function, and its entry point from #[tfwrap::dispatch].

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod simd {
    /// Each copy's inner function is compiled for its features, so a caller
    /// built without AVX2 cannot inline the AVX2 one: every call of it, by
    /// either path, stays a real call.
    pub fn add(a: u64, b: u64) -> u64 {
        a.wrapping_add(b)
    }
}
