#![cfg(any(target_arch = "x86_64", target_arch = "x86"))]

use tfwrap_crate_run_pass::{Acc, Pair, Tr};
use tfwrap_crate_run_pass_user::*;

#[test]
fn stamped_in_another_crate() {
    if !is_x86_feature_detected!("sse2") {
        return;
    }
    assert_eq!(make_acc(1), Acc(8));
    assert_eq!(unsafe { unsafe_acc(Acc(2), &Local(0)) }, Acc(6));
    assert_eq!(Local(2).get(), 20);
    assert_eq!(Local(2).acc(Acc(1)), Acc(21));
    assert_eq!(plain::make(1), Acc(109));
    assert_eq!(plain::through(&Local(1)), Acc(10));
    assert_eq!(plain::Wrapped(Acc(1)).get(), 6);
    assert_eq!(unsafe { plain::unsafe_make(Acc(1)) }, Acc(2));
    assert_eq!(copies_sse2::make(1), Acc(209));
    assert_eq!(copies_sse2::through(&Local(1)), Acc(10));
    assert_eq!(unsafe { copies_sse2::unsafe_make(Acc(1)) }, Acc(3));
}

// `forward!` from here: its `$crate` and `stamp_pair!`'s name two crates,
// neither of them this one.
tfwrap_crate_run_pass_user::forward!(fn pair_there);

#[test]
fn crate_paths_of_two_crates_in_one_item() {
    if !is_x86_feature_detected!("sse2") {
        return;
    }
    assert_eq!(pair_here(1, Scale(2)), Pair(Acc(8), Scale(2)));
    assert_eq!(pair_there(3, Scale(4)), Pair(Acc(10), Scale(4)));
    assert_eq!(Scale(5).get(), 55);
}
