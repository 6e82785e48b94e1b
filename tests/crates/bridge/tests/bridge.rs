//! Calls the functions of the crate and checks what they compute. The AVX2
//! functions run only where the CPU has AVX2; the rest runs everywhere.
#![cfg(any(target_arch = "x86", target_arch = "x86_64"))]

use std::collections::BTreeMap;
use std::ffi::CStr;

use tfwrap_bridge_crate::avx2;
use tfwrap_bridge_crate::has_avx2;
use tfwrap_bridge_crate::specialized::{Kernels, Sse2};

/// Runs `check` when AVX2 is present; says so on stderr when it is not.
fn with_avx2(name: &str, check: impl FnOnce()) {
    if has_avx2() {
        check();
    } else {
        eprintln!("{name}: skipped, this CPU has no AVX2");
    }
}

#[test]
fn literals_come_back_as_written() {
    with_avx2("literals", || {
        let got = avx2::literals();
        let want = avx2::Literals {
            strings: [
                "tab\tquote\"newline\n\u{e9}A",
                "raw \\n stays",
                "has \"quotes\" inside",
                "a \"# inside",
                "line continued",
            ],
            bytes: [&[b'b', b'y', b't', b'e', b's', 0, 255], b"raw\\bytes", b"raw \"quoted\"", &[10, 13, 9, 92, 0]],
            c_strings: [
                CStr::from_bytes_with_nul(b"c string\0").unwrap(),
                CStr::from_bytes_with_nul(b"raw \"c\"\0").unwrap(),
            ],
            chars: ['c', '\u{27}', '\u{1F600}', '\u{5c}', '\u{7f}'],
            byte_chars: [120, 255, 39],
            integers: [1, 2, 3, 255, 15, 170, 1_000_000, u128::MAX, 31],
            signed: [-1, -128, i64::MIN],
            floats: [1.5, 2500.0, 0.001, 0.1f64 + 0.2f64, 7.0, 102.5],
            suffixed_f32: 3.0,
        };
        assert_eq!(got, want);
    });
}

#[test]
fn raw_identifiers_survive() {
    with_avx2("raw identifiers", || {
        assert_eq!(avx2::r#try(4, 2), 43);
    });
}

#[test]
fn punctuation_computes_the_same() {
    with_avx2("punctuation", || {
        // value: 25 <<= 4 -> 400, >>= 2 -> 100, |= 1 -> 101, ^= 2 -> 103.
        // steps: i = 0..=10, skipping i whose inner loop meets i*j % 7 == 6.
        let mut steps = Vec::new();
        'outer: for i in 0..=10u64 {
            for j in (0..i).rev() {
                if (i * j) % 7 == 6 {
                    continue 'outer;
                }
            }
            steps.push(match i {
                0 => 100,
                1..=3 => i * 2,
                4 | 5 => i << 1,
                _ => i,
            });
        }
        let want = steps.iter().sum::<u64>() + 103;
        assert_eq!(avx2::punctuation("25"), Ok(want));
        assert!(avx2::punctuation("x").is_err());
    });
}

#[test]
fn token_spacing_survives() {
    with_avx2("spacing", || {
        let [operators, glued, attribute, literals] = avx2::spellings();
        // proc_macro has no spacing for identifiers and literals, so the
        // printer puts spaces around them; joint punctuation stays joined.
        for op in [">>=", "..=", "::<", ">::", "'a", "; "] {
            assert!(operators.contains(op), "{op:?} in {operators:?}");
        }
        for op in ["&&", "||!", "->", "=>"] {
            assert!(glued.contains(op), "{op:?} in {glued:?}");
        }
        assert!(!operators.contains("> >") && !glued.contains("& &"));
        assert_eq!(attribute, stringify!(#[doc = "x"] $crate :: m ! ()));
        assert_eq!(literals, stringify!(1u8 r#"raw"# b'x' 'c' r#try));
    });
}

#[test]
fn generics_and_closures_work() {
    with_avx2("generics", || {
        let words = ["a", "bb", "ccc", "dddd"];
        let got: Vec<(usize, usize)> = avx2::fold_words(&words, [0usize, 100], |w, acc| acc + w.len()).collect();
        // Slots alternate: acc = [1, 100] -> [1, 102] -> [4, 102] -> [4, 106].
        assert_eq!(got, vec![(0, 101), (1, 103), (2, 106), (3, 110)]);
    });
}

#[test]
fn nested_groups_and_macros_work() {
    with_avx2("nested", || {
        let (pairs, text, map) = avx2::nested(1, "ignored", 4);
        assert_eq!(pairs, vec![[1, 2], [2, 4], [3, 6], [4, 8]]);
        let mut want_map = BTreeMap::new();
        want_map.insert(0, vec![6]);
        want_map.insert(1, vec![2, 8]);
        want_map.insert(2, vec![4]);
        assert_eq!(map, want_map);
        let mut seed = 1u64;
        for a in 1..=4u64 {
            seed = seed.wrapping_mul(6364136223846793005).wrapping_add(a);
        }
        assert_eq!(text, format!("4-[0, 1, 2]-{}", seed % 100));
    });
}

#[test]
fn spans_reach_line_and_column() {
    with_avx2("spans", || {
        let (line, column, file) = avx2::where_am_i();
        let source = include_str!("../src/avx2.rs");
        let (index, text) = source
            .lines()
            .enumerate()
            .find(|(_, l)| l.contains("fn where_am_i"))
            .expect("where_am_i is defined in src/avx2.rs");
        assert_eq!(line as usize, index + 1);
        assert_eq!(column as usize, text.find("column!").unwrap() + 1);
        assert!(file.ends_with("avx2.rs"), "{file}");
    });
}

#[test]
fn intrinsics_run() {
    with_avx2("intrinsics", || {
        let a = [1, 2, 3, 4, 5, 6, 7, i32::MAX];
        let b = [10, 20, 30, 40, 50, 60, 70, 1];
        assert_eq!(avx2::add_lanes(&a, &b), [11, 22, 33, 44, 55, 66, 77, i32::MIN]);
    });
}

#[test]
fn trait_objects_and_unsafe_functions_work() {
    with_avx2("trait objects", || {
        let double = |n: i64| n * 2;
        assert_eq!(avx2::apply_all(&double, &[(1, 'a'), (-4, 'b')]), vec!["a2", "b-8"]);
        let data = b"tfwrap";
        // SAFETY: `data` holds `data.len()` bytes, and AVX2 is present.
        let got = unsafe { avx2::checksum(data.as_ptr(), data.len()) };
        let want = data.iter().fold(0u32, |h, &b| h.rotate_left(5) ^ u32::from(b));
        assert_eq!(got, want);
        assert_eq!(avx2::documented(100), 44);
    });
}

#[test]
fn specialised_module_is_reachable_through_its_trait_impl() {
    assert_eq!(<Sse2 as Kernels>::checksum(b"a"), 0xe40c_292c);
    assert_eq!(Sse2.describe(), "14 kernels, scale 3");
}

#[test]
fn undelimited_groups_keep_their_precedence() {
    with_avx2("undelimited groups", || {
        // Flattening the fragment would give 10 * 2 + 3 and 3 * 1 << 2.
        assert_eq!(avx2::times_two_plus_three(10), 50);
        assert_eq!(avx2::times_shifted(3), 12);
    });
}
