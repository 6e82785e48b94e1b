//! A memchr-style byte search with AVX2, in two forms that must agree: the
//! traditional `#[target_feature] unsafe fn` form (`classic`) and the same
//! code under one module-level `#[unsafe_target_feature("avx2")]`
//! (`ported`). The safe functions at the top pick the AVX2 path when the CPU
//! has it and the scalar reference otherwise.
#![deny(unsafe_op_in_unsafe_fn)]
#![cfg(target_arch = "x86_64")]

pub mod classic;
pub mod ported;
pub mod scalar;

/// Index of the first `needle` in `hay`.
pub fn find(needle: u8, hay: &[u8]) -> Option<usize> {
    if is_x86_feature_detected!("avx2") { ported::find(needle, hay) } else { scalar::find(needle, hay) }
}

/// Index of the last `needle` in `hay`.
pub fn rfind(needle: u8, hay: &[u8]) -> Option<usize> {
    if is_x86_feature_detected!("avx2") { ported::rfind(needle, hay) } else { scalar::rfind(needle, hay) }
}

/// Number of `needle`s in `hay`.
pub fn count(needle: u8, hay: &[u8]) -> usize {
    if is_x86_feature_detected!("avx2") { ported::count(needle, hay) } else { scalar::count(needle, hay) }
}

/// Index of the first byte of `hay` equal to `n1` or `n2`.
pub fn find2(n1: u8, n2: u8, hay: &[u8]) -> Option<usize> {
    if is_x86_feature_detected!("avx2") { ported::find2(n1, n2, hay) } else { scalar::find2(n1, n2, hay) }
}
