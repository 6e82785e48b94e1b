//! What `is_x86_feature_detected!` says the copies' tables should hold,
//! shared by the test binaries (`mod common;`).

/// The copies of `simd` this CPU has the features of, best first, as
/// `(module, feature string)`.
pub fn simd_copies_of_this_cpu() -> Vec<(&'static str, &'static str)> {
    let mut expected = Vec::new();
    if cfg!(tfwrap_never) && is_x86_feature_detected!("avx512f") {
        expected.push(("simd_avx512f", "avx512f"));
    }
    if is_x86_feature_detected!("avx2") {
        expected.push(("simd_avx2", "avx2"));
    }
    if is_x86_feature_detected!("sse2") {
        expected.push(("simd_sse2", "sse2"));
    }
    expected
}

/// The same for `levels`.
pub fn levels_copies_of_this_cpu() -> Vec<(&'static str, &'static str)> {
    let mut expected = Vec::new();
    if is_x86_feature_detected!("sse4.2") && is_x86_feature_detected!("popcnt") {
        expected.push(("levels_sse4_2_popcnt", "sse4.2, popcnt"));
    }
    if is_x86_feature_detected!("sse4.1") {
        expected.push(("levels_sse4_1", "sse4.1"));
    }
    if is_x86_feature_detected!("sse2") {
        expected.push(("levels_sse2", "sse2"));
    }
    expected
}
