//! The entry points, the copies' table and `limit` of `dispatched`, under
//! rustc 1.63. `limit` changes what the entry points call for the whole
//! process, so this binary holds one test.
#![cfg(target_arch = "x86_64")]

use tfwrap_debian_rust::dispatched::{self, copies};
use tfwrap_debian_rust::{dispatched_avx2, dispatched_sse2};

#[test]
fn entry_points_table_and_limit() {
    // The first call picks the best copy: AVX2 where the CPU has it.
    let expected = if is_x86_feature_detected!("avx2") { "avx2" } else { "sse2" };
    assert_eq!(dispatched::name(), expected);

    // runnable(): exactly the copies the CPU has, best first.
    let mut has = Vec::new();
    if is_x86_feature_detected!("avx2") {
        has.push(("dispatched_avx2", "avx2"));
    }
    has.push(("dispatched_sse2", "sse2"));
    let listed: Vec<_> = copies::runnable().map(|l| (l.name, l.features)).collect();
    assert_eq!(listed, has);

    // The entry point, the table's pointer and the copy called directly
    // agree on the best copy.
    let best = copies::best().expect("x86-64 always has the SSE2 copy");
    let direct = if best.name == "dispatched_avx2" { dispatched_avx2::name() } else { dispatched_sse2::name() };
    assert_eq!(((best.fns.name)(), dispatched::name()), (direct, direct));
    let xs: Vec<i32> = (0..45).map(|i| i * 1_000_003).collect();
    let total = xs.iter().fold(0i32, |s, &x| s.wrapping_add(x));
    assert_eq!((dispatched::sum(&xs), (best.fns.sum)(&xs)), (total, total));
    assert_eq!(dispatched::count(&[1u8, 2, 1], &1), 2);

    // limit: down to SSE2, and back up to the best; each Level comes from
    // runnable(), so every limit succeeds.
    let weakest = copies::runnable().last().unwrap();
    assert!(copies::limit(weakest));
    assert_eq!(dispatched::name(), "sse2");
    assert_eq!(dispatched::sum(&xs), total);
    assert_eq!(copies::best().map(|l| l.name), Some(best.name), "limit changed best()");
    assert!(copies::limit(best));
    assert_eq!(dispatched::name(), expected);
}
