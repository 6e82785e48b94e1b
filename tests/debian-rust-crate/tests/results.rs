#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]

use tfwrap_debian_rust::{add_lanes, has_avx2, largest, times_two_plus_three};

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
}
