//! Real code under both attributes. The functions are written so that their
//! results depend on every token the bridge carries: literal forms and
//! suffixes, raw identifiers, punctuation spacing (through `stringify!`),
//! spans (through `line!` and `column!`), generics and nested groups.
//!
//! Tests only call the functions: what the macros make of them may change,
//! what they compute may not.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]

pub mod avx2;
pub mod specialized;

/// Whether the AVX2 versions may be called on this CPU.
pub fn has_avx2() -> bool {
    is_x86_feature_detected!("avx2")
}
