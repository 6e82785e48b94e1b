#[unsafe_target_feature_specialize("sse2", "avx2", conditional("avx512f", never))]
mod simd {
    #[for_target_feature(avx2)]
    const LANES: usize = 8;
}
