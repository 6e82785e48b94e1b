//! Calls every kernel the macros stamped out and checks its result. Only
//! CPUs with AVX2 (and FMA for the fused kernel) run them.
#![cfg(target_arch = "x86_64")]

use tfwrap_fragments_run_pass::*;

fn avx2() -> bool {
    let on = is_x86_feature_detected!("avx2");
    if !on {
        eprintln!("skipped: no AVX2");
    }
    on
}

const IOTA: [i32; 8] = [0, 1, 2, 3, 4, 5, 6, 7];

#[test]
fn literal_feature_vis_ident_ty_and_block() {
    if !avx2() {
        return;
    }
    assert_eq!(add_lanes(IOTA, [10; 8]), [10, 11, 12, 13, 14, 15, 16, 17]);
    // mul_lanes (pub(crate)) and dot (private) through their public caller.
    assert_eq!(scaled_dot(IOTA, 3, &[1; 8]), 3 * 28);
}

#[test]
fn expr_feature_and_names_made_by_the_macro() {
    if !avx2() {
        return;
    }
    assert_eq!(twice_sum_u8(200, 100), 88); // (300 mod 256) * 2
    assert_eq!(twice_sum_i64(-4, 1), -6);
    assert_eq!(twice_sum_usize(usize::MAX, 2), 2);
}

#[test]
fn parameter_patterns() {
    if !avx2() {
        return;
    }
    assert_eq!(sub_plain(9, 4), 5);
    assert_eq!(sub_mut(9, 4), 5);
    assert_eq!(keep_first(9, 4), 9);
    assert_eq!(keep_second(9, 4), 4);
}

#[test]
fn types_paths_and_lifetimes_in_generics() {
    if !avx2() {
        return;
    }
    assert_eq!(sum_as_i64(&[i32::MAX, i32::MAX]), 2 * i64::from(i32::MAX));
    assert_eq!(sum_as_f64(&[0.5f32, 0.25]), 0.75);
    let (a, b) = (String::from("tfwrap"), String::from("fragments"));
    assert_eq!(longest(&a, &b), "fragments");
    let x = 5;
    assert_eq!(*first_of(&[&x, &7]), 5);
    assert_eq!(first_of::<str>(&["lane", "s"]), "lane");
}

#[test]
fn expressions_keep_their_grouping() {
    if !avx2() {
        return;
    }
    // `4 * $e` with `$e` = `2 + 3` is 20 lanes, not 4 * 2 + 3 = 11.
    let block = iota_block(1);
    assert_eq!(block.0.len(), 20);
    assert_eq!(block.0[19], 20);
    let rows: [[i32; 2]; 5] = repeat::<2>(7);
    assert_eq!(rows, [[7; 2]; 5]);
    assert_eq!(block_sum(Block([1, 2, 3]), Block([10, 20])), 36);
}

#[test]
fn fragments_inside_fragments_keep_their_grouping() {
    assert_eq!(nested_scale::TEN_TIMES, 40);
}

#[test]
fn meta_fragments_and_token_trees() {
    if !avx2() {
        return;
    }
    assert_eq!(horizontal_sum(IOTA), 28);
    assert_eq!(negate(5), -5);
    assert_eq!(scaled_double_sum(3, 0, IOTA), 168);
    assert_eq!(tt_square(12), 144);
    if is_x86_feature_detected!("fma") {
        assert_eq!(tt_fused(2.0, 3.0, 1.0), 7.0);
    }
}

#[test]
fn items_handed_over_whole() {
    if !avx2() {
        return;
    }
    assert_eq!(item_triple(5), [15; 8]);
    assert_eq!(item_quadruple(5), [20; 8]);
    assert_eq!(items::doubled(IOTA), [0, 2, 4, 6, 8, 10, 12, 14]);
    assert_eq!(items::plain(1), 2);
    assert_eq!(sum_sse2::total(&[1, 2, 3]), 6);
    assert_eq!(sum_avx2::total(&[1, 2, 3]), 6);
    assert_eq!(sum_avx2::splat(-1), [-1; 8]);
    assert_eq!(load8(&IOTA), IOTA);
}

#[test]
fn impl_blocks() {
    if !avx2() {
        return;
    }
    let add = AddConst(100);
    assert_eq!(add.apply(IOTA)[7], 107);
    assert_eq!(add.scale(), 100);
    let mul = MulBy::<3>;
    assert_eq!(mul.apply(IOTA), [0, 3, 6, 9, 12, 15, 18, 21]);
    assert_eq!(Kernel::scale(&mul), 3);
    let lanes: [i32; 8] = add.splat(1);
    assert_eq!(lanes, [101; 8]);
    assert_eq!(add.add_to(IOTA)[0], 100);
    assert_eq!(add.offset(), 100);
    assert_eq!(AddConst(1) - &mut (&AddConst(10), [&5]), [14; 8]);
}
