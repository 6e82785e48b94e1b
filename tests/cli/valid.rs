#![allow(dead_code)]
//! Adds vectors.

/// Adds two numbers.
#[unsafe_target_feature("avx2")]
pub fn add(a: u32, b: u32) -> u32 {
    a.wrapping_add(b)
}

pub struct Plain;
