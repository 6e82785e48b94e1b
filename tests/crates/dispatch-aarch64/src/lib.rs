//! One module of NEON code under `#[tfwrap::dispatch]`, specialised for
//! three aarch64 feature sets: "neon" (every aarch64 Linux CPU), "aes,sha2"
//! (the cryptography extension) and "sve". The entry points in `kernels`
//! call the best copy that `is_aarch64_feature_detected!` finds; under
//! qemu-user the CPU model (`QEMU_CPU`) decides which copies run.
//!
//! Intrinsic calls sit in `unsafe` blocks: before Rust 1.86 the NEON
//! intrinsics are unsafe to call.
#![cfg(target_arch = "aarch64")]

/// The wrapping sum of `values`, one at a time: the reference the copies
/// are checked against.
pub fn sum_scalar(values: &[u32]) -> u32 {
    values.iter().fold(0u32, |acc, &v| acc.wrapping_add(v))
}

/// Whether this CPU has `feature`, one of the names the copies use, as std
/// detects it; `None` for another name.
pub fn detected(feature: &str) -> Option<bool> {
    Some(match feature {
        "neon" => std::arch::is_aarch64_feature_detected!("neon"),
        "aes" => std::arch::is_aarch64_feature_detected!("aes"),
        "sha2" => std::arch::is_aarch64_feature_detected!("sha2"),
        "sve" => std::arch::is_aarch64_feature_detected!("sve"),
        _ => return None,
    })
}

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("neon", "aes,sha2", "sve")]
pub mod kernels {
    use core::arch::aarch64::*;

    /// The features of the copy that runs, as the attribute names them.
    #[for_target_feature("neon")]
    pub fn copy() -> &'static str {
        "neon"
    }
    #[for_target_feature("aes")]
    pub fn copy() -> &'static str {
        "aes,sha2"
    }
    #[for_target_feature("sve")]
    pub fn copy() -> &'static str {
        "sve"
    }

    /// The wrapping sum of `values`, four lanes at a time.
    pub fn sum(values: &[u32]) -> u32 {
        let chunks = values.chunks_exact(4);
        let tail = super::sum_scalar(chunks.remainder());
        // SAFETY: NEON is part of the aarch64 Linux target.
        let mut acc = unsafe { vdupq_n_u32(0) };
        for chunk in chunks {
            // SAFETY: `chunk` holds four u32, which the load reads unaligned.
            acc = unsafe { vaddq_u32(acc, vld1q_u32(chunk.as_ptr())) };
        }
        // SAFETY: as above.
        unsafe { vaddvq_u32(acc) }.wrapping_add(tail)
    }

    /// The largest of `values`: generic, so an entry point without a place
    /// in the copies' table.
    pub fn largest<T: PartialOrd + Copy>(values: &[T]) -> Option<T> {
        let mut best = *values.first()?;
        for &v in values {
            if v > best {
                best = v;
            }
        }
        Some(best)
    }

    // Run once per copy, each only where this CPU has the copy's features.

    #[test]
    fn sum_matches_scalar() {
        let values: Vec<u32> = (0..103u32).map(|i| i.wrapping_mul(0x9e37_79b9)).collect();
        for n in [0, 1, 3, 4, 5, 64, 103] {
            assert_eq!(
                sum(&values[..n]),
                super::sum_scalar(&values[..n]),
                "n = {}",
                n
            );
        }
    }

    #[test]
    fn runs_where_its_features_are() {
        for feature in copy().split(',') {
            assert_eq!(
                super::detected(feature),
                Some(true),
                "{} runs without {}",
                copy(),
                feature
            );
        }
        assert_eq!(largest(&[3, 9, 2]), Some(9));
    }
}
