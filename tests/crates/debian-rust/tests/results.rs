#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]

use tfwrap_debian_rust::{add_lanes, dot_avx2, dot_sse2, has_avx2, kernels, largest, times_two_plus_three, Lanes};

#[test]
fn rewritten_functions_compute_the_right_results() {
    if !has_avx2() {
        eprintln!("this CPU has no AVX2: skipped");
        return;
    }
    let a = [1, 2, 3, 4, 5, 6, 7, i32::MAX];
    let b = [10, 20, 30, 40, 50, 60, 70, 1];
    assert_eq!(add_lanes(&a, &b), [11, 22, 33, 44, 55, 66, 77, i32::MIN]);
    assert_eq!(largest(&[3, 9, 2]), Some(&9));
    assert_eq!(largest::<u8>(&[]), None);
    assert_eq!(times_two_plus_three(10), 50);
    assert_eq!(Lanes([1; 8]).sum(), 8);
    assert!(Lanes::splat(-1).is_none());
    assert_eq!(kernels::count(b"abca", b'a'), 2);
    assert_eq!(dot_avx2::dot(&[1.0, 2.0], &[3.0, 4.0]), 11.0);
    assert_eq!(dot_sse2::dot(&[1.0, 2.0], &[3.0, 4.0]), 11.0);
}
