//! The entry points of `kernels` against its copies and std's detection.
#![cfg(target_arch = "aarch64")]

use tfwrap_dispatch_aarch64::{detected, kernels, sum_scalar};

/// 257 values that overflow when added, so wrapping matters.
fn data() -> Vec<u32> {
    (0..257u32)
        .map(|i| i.wrapping_mul(2_654_435_761).rotate_left(i % 32))
        .collect()
}

/// The copies' feature strings, best first, that std's detection says this
/// CPU runs.
fn detected_copies() -> Vec<&'static str> {
    ["sve", "aes,sha2", "neon"]
        .into_iter()
        .filter(|copy| {
            copy.split(',')
                .all(|f| detected(f).expect("a feature of the copies"))
        })
        .collect()
}

#[test]
fn runnable_copies_are_the_detected_ones_best_first() {
    let runnable: Vec<_> = kernels::copies::runnable().collect();
    let features: Vec<_> = runnable.iter().map(|level| level.features).collect();
    assert_eq!(features, detected_copies());
    // Every aarch64 Linux CPU has NEON: its copy is there, and last.
    assert_eq!(features.last(), Some(&"neon"), "runnable: {:?}", runnable);
    for level in &runnable {
        assert_eq!(
            level.name,
            format!("kernels_{}", level.features.replace(',', "_"))
        );
    }
}

#[test]
fn the_entry_points_call_the_best_copy() {
    let best = kernels::copies::best().expect("the NEON copy runs at least");
    assert_eq!(Some(best.features), detected_copies().first().copied());
    assert_eq!(kernels::copy(), best.features);
    assert_eq!((best.fns.copy)(), best.features);
}

#[test]
fn the_emulated_cpu_has_the_copies_expected_of_it() {
    // tests/scripts/cargo_dispatch_aarch64.sh names, for the CPU model that
    // qemu emulates, the best copy it must pick.
    let expected = match std::env::var("TFWRAP_EXPECT_BEST") {
        Ok(expected) => expected,
        Err(_) => {
            println!("note: TFWRAP_EXPECT_BEST is not set; nothing to compare");
            return;
        }
    };
    assert_eq!(
        kernels::copies::best().map(|level| level.features),
        Some(expected.as_str())
    );
    assert_eq!(kernels::copy(), expected);
}

#[test]
fn entry_points_and_every_runnable_copy_agree_with_the_reference() {
    let values = data();
    for n in [0, 1, 3, 4, 7, 8, 100, 256, 257] {
        let expected = sum_scalar(&values[..n]);
        assert_eq!(
            kernels::sum(&values[..n]),
            expected,
            "entry point, n = {}",
            n
        );
        for level in kernels::copies::runnable() {
            assert_eq!(
                (level.fns.sum)(&values[..n]),
                expected,
                "{}, n = {}",
                level.name,
                n
            );
        }
    }
    // The sums wrap, as the lanes' additions do.
    assert!(values.iter().map(|&v| u64::from(v)).sum::<u64>() > u64::from(u32::MAX));
    assert_eq!(kernels::largest(&[1.5f32, -2.0, 7.25, 3.0]), Some(7.25));
    assert_eq!(kernels::largest::<u8>(&[]), None);
}
