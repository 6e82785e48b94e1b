//! Fragments forwarded by `macro_rules!` keep their meaning in a rewritten
//! module: `2 + 3` stays one operand wherever it stands.
#![cfg(target_arch = "x86_64")]

use tfwrap_run_pass::fragments::five;

#[test]
fn expression_fragments_keep_their_precedence_in_items() {
    assert_eq!(five::TIMES_TEN, 50);
    assert_eq!(five::PLUS_ONE_SQUARED, 36);
    assert_eq!(five::AS_BYTE, 5);
    assert!(core::hint::black_box(five::SAME));
    assert_eq!(five::Holder::HALF, 102);
}

#[test]
fn and_in_rewritten_functions() {
    if !is_x86_feature_detected!("avx2") {
        return;
    }
    assert_eq!(five::times_ten(), 50);
    assert_eq!(five::with_inner_attribute(), 45);
    assert_eq!(five::Holder.doubled(), 10);
    let value: &(dyn core::fmt::Debug + Send) = &7u64;
    assert_eq!(five::by_ref(value), 8);
}
