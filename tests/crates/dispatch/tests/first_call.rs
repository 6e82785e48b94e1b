//! The very first call of an entry point in the process calls the best copy
//! this CPU runs: on that call the table is still empty, and the entry point
//! must detect the CPU before it calls any copy, not settle for a copy the
//! build enables (tests/scripts/cargo_dispatch.sh also runs this binary
//! built with `-C target-feature=+sse4.1` and with `+avx2`, whose copies
//! are then enabled by the build while a better one may still run).
//!
//! One test, so nothing else in this process touches the tables first; the
//! expected copies come from `is_x86_feature_detected!` alone.
#![cfg(target_arch = "x86_64")]

mod common;

use tfwrap_dispatch_run_pass::{levels, simd};

#[test]
fn the_first_call_of_an_entry_point_picks_the_best_copy() {
    let simd_best = common::simd_copies_of_this_cpu()[0].1;
    let levels_best = common::levels_copies_of_this_cpu()[0].1.replace(' ', "");
    // Each module has its own table: both calls are firsts.
    let simd_first = simd::name();
    let levels_first = levels::name();
    assert_eq!(simd_first, simd_best);
    assert_eq!(levels_first, levels_best);
    // Later calls and the tables agree.
    assert_eq!(simd::name(), simd_first);
    assert_eq!(simd::copies::best().map(|l| l.features), Some(simd_best));
    assert_eq!(levels::name(), levels_first);
}
