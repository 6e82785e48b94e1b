//! `copies::limit` changes what every entry point of its module calls, for
//! the whole process, so it has this test binary, with one test, to itself.
//!
//! Every `Level` comes from `runnable()` or `best()`: it has a private field,
//! so code outside the table cannot build one (src/lib.rs shows that with a
//! `compile_fail` doc test), and `runnable()` lists only copies this CPU
//! runs. `limit` answers `false` only for a copy this CPU lacks, which
//! therefore cannot be asked for from outside; every call here must answer
//! `true`.
#![cfg(target_arch = "x86_64")]

use tfwrap_dispatch_run_pass::{levels, scalar, simd};

#[test]
fn limit_moves_the_entry_points_within_the_copies_this_cpu_runs() {
    let xs: Vec<i32> = (0..100).map(|i| i * 7919 - 300_000).collect();
    let words: Vec<u64> = (0..50u64).map(|i| i.wrapping_mul(0x9e37_79b9_7f4a_7c15)).collect();
    let ones: u32 = words.iter().map(|w| w.count_ones()).sum();

    let simd_copies: Vec<simd::copies::Level> = simd::copies::runnable().collect();
    let levels_copies: Vec<levels::copies::Level> = levels::copies::runnable().collect();
    let simd_names = || simd::copies::runnable().map(|l| l.name).collect::<Vec<_>>();
    let levels_names = || levels::copies::runnable().map(|l| l.name).collect::<Vec<_>>();
    let (simd_listed, levels_listed) = (simd_names(), levels_names());
    let simd_best = simd_copies[0];
    assert_eq!(simd::name(), (simd_best.fns.name)(), "before any limit");

    // The weakest copy: every entry point of `simd` uses it, and those of
    // `levels`, which has its own table, stay as they were.
    let simd_weakest = *simd_copies.last().unwrap();
    let levels_before = levels::name();
    assert!(simd::copies::limit(simd_weakest));
    assert_eq!((simd::name(), simd::lanes()), ("sse2", 4));
    assert_eq!(simd::sum_i32(&xs), scalar::sum_i32(&xs));
    assert_eq!(levels::name(), levels_before);
    // The limit leaves the table alone: the same copies, the same best.
    assert_eq!(simd_names(), simd_listed);
    assert_eq!(simd::copies::best().map(|l| l.name), Some(simd_best.name));

    // Raising again, one copy at a time up to the best, and back down: the
    // entry points use exactly the copy limited to, never a better one, and
    // at the top the best this CPU runs (not a copy above it that the CPU
    // lacks).
    for level in simd_copies.iter().rev().chain(&simd_copies) {
        assert!(simd::copies::limit(*level), "{level:?}");
        assert_eq!((simd::name(), simd::lanes()), ((level.fns.name)(), (level.fns.lanes)()), "limited to {level:?}");
        assert_eq!(simd::dot_i32(&xs, &xs), scalar::dot_i32(&xs, &xs), "limited to {level:?}");
    }
    assert!(simd::copies::limit(simd_best));
    assert_eq!(simd::name(), (simd_best.fns.name)());

    // Three copies of `levels`: a limit to the middle one (SSE4.1 on a CPU
    // that has it) uses that one, not the best below the limit's top.
    for level in levels_copies.iter().rev().chain(&levels_copies) {
        assert!(levels::copies::limit(*level), "{level:?}");
        assert_eq!(levels::name(), (level.fns.name)(), "limited to {level:?}");
        assert_eq!(levels::popcount(&words), ones, "limited to {level:?}");
        assert_eq!(levels::max(&xs), *xs.iter().max().unwrap(), "limited to {level:?}");
    }
    assert_eq!(levels_names(), levels_listed);
    assert_eq!(simd::name(), (simd_best.fns.name)(), "a limit of `levels` moved `simd`");
}
