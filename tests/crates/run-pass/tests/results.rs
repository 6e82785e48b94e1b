//! Calls every rewritten function and checks its result. The AVX2 paths run
//! only on CPUs that have the features.
#![cfg(target_arch = "x86_64")]

use tfwrap_run_pass::*;

fn has(feature: &str) -> bool {
    match feature {
        "avx2" => is_x86_feature_detected!("avx2"),
        "fma" => is_x86_feature_detected!("fma"),
        _ => false,
    }
}

#[test]
fn intrinsics_compute_lanes() {
    if !has("avx2") {
        eprintln!("skipped: no AVX2");
        return;
    }
    assert_eq!(splat_add(40, 2), [42; 8]);
    assert_eq!(zero_lanes(), [0; 8]);
    if has("fma") {
        assert_eq!(fused(2.0, 3.0, 1.0), 7.0);
        assert_eq!(fused_spaced(2.0, 3.0, 1.0), 7.0);
    }
}

#[test]
fn generic_and_borrowing_functions() {
    if !has("avx2") {
        return;
    }
    assert_eq!(fold_sum([1u8, 2, 3]), 6);
    assert_eq!(fold_sum::<f32, 2>([0.5, 0.25]), 0.75);
    let (a, b) = (String::from("tfwrap"), String::from("simd"));
    assert_eq!(longest(&a, &b), "tfwrap");
    let x = 5;
    assert_eq!(*first_ref(&[&x, &7]), 5);
    assert_eq!(first_ref::<str>(&["a", "bc"]), "a");
}

#[test]
fn patterns_names_and_attributes() {
    if !has("avx2") {
        return;
    }
    assert_eq!(patterns(1, String::from("abc"), 9, 0, ()), (2, 3, 9));
    assert_eq!(r#try(21), Some(42));
    assert_eq!(r#try(u32::MAX), None);
    assert_eq!(documented(1), 8);
    assert_eq!(lanes_avx2(), 8);
    assert_eq!(lanes_avx(), 8);
    let v = 11;
    // SAFETY: `v` is a valid i32 and this CPU has AVX2.
    assert_eq!(unsafe { already_unsafe(&v) }, 11);
}
