//! Methods of `impl` blocks rewritten by `#[unsafe_target_feature]`, checked
//! against scalar code on the same inputs. Skipped on CPUs without AVX2.
#![cfg(target_arch = "x86_64")]

use tfwrap_run_pass::impls::{Blocks, ByteCount, ChunkSums, Countdown, Lanes, Reduce, SameBytes};

fn avx2() -> bool {
    let ok = is_x86_feature_detected!("avx2");
    if !ok {
        eprintln!("skipped: no AVX2");
    }
    ok
}

/// Sixteen distinct lanes, including extremes, so a mixed-up lane shows.
fn sample(seed: i32) -> [i32; 16] {
    core::array::from_fn(|i| match i {
        3 => i32::MIN.wrapping_add(seed),
        11 => i32::MAX.wrapping_sub(seed),
        _ => (i as i32 - 7) * 1_000_003 + seed,
    })
}

fn zip<const N: usize>(a: [i32; N], b: [i32; N], f: impl Fn(i32, i32) -> i32) -> [i32; N] {
    core::array::from_fn(|i| f(a[i], b[i]))
}

#[test]
fn inherent_methods_by_value_by_ref_and_mut() {
    if !avx2() {
        return;
    }
    let (a, b) = (sample(1), sample(-5));
    assert_eq!(Lanes::<16>::splat(-3).0, [-3; 16]);
    assert_eq!(Lanes(a).wrapping_add(Lanes(b)).0, zip(a, b, i32::wrapping_add));
    assert_eq!(Lanes(a).scale(-7).0, a.map(|x| x.wrapping_mul(-7)));
    assert_eq!(Lanes(a).sum(), a.iter().map(|&x| i64::from(x)).sum::<i64>());
    let mut acc = Lanes(a);
    acc.add_assign_lanes(&Lanes(b));
    acc.add_assign_lanes(&Lanes(b));
    assert_eq!(acc.0, zip(zip(a, b, i32::wrapping_add), b, i32::wrapping_add));
    assert_eq!(Lanes::<8>::CHUNKS, 1);
    assert_eq!(Lanes::<24>::CHUNKS, 3);
    assert_eq!(Lanes::<24>::splat(9).sum(), 24 * 9);
}

#[test]
fn checked_add_detects_overflow_in_any_lane() {
    if !avx2() {
        return;
    }
    let small: [i32; 16] = core::array::from_fn(|i| i as i32 * 100 - 800);
    assert_eq!(
        Lanes(small).checked_add(Lanes(small)).map(|l| l.0),
        Some(small.map(|x| 2 * x))
    );
    // Overflow upwards and downwards, in the first, a middle and the last lane.
    for (lane, x, y) in [(0, i32::MAX, 1), (7, i32::MIN, -1), (8, i32::MAX, i32::MAX), (15, i32::MIN, i32::MIN)] {
        let (mut a, mut b) = ([0; 16], [0; 16]);
        a[lane] = x;
        b[lane] = y;
        assert_eq!(Lanes(a).checked_add(Lanes(b)), None, "lane {lane}: {x} + {y}");
        // The largest sum in range does not overflow.
        a[lane] = if y > 0 { i32::MAX - y } else { i32::MIN - y };
        assert!(Lanes(a).checked_add(Lanes(b)).is_some(), "lane {lane}");
    }
}

#[test]
fn generic_method_with_where_clause_and_unsafe_read() {
    if !avx2() {
        return;
    }
    use core::arch::x86_64::{_mm256_set1_epi32, _mm256_sub_epi32};
    let a = sample(2);
    // The closure runs inside the target-feature function; it is a separate
    // function to the compiler, hence the explicit `unsafe` here.
    // SAFETY: AVX2 was detected above.
    let minus_one = Lanes(a).map_chunks(|v| unsafe { _mm256_sub_epi32(v, _mm256_set1_epi32(1)) });
    assert_eq!(minus_one.0, a.map(|x| x.wrapping_sub(1)));
    let data: Vec<i32> = (0..40).map(|i| i * i - 300).collect();
    // SAFETY: `data[5..]` holds at least 16 i32s, and AVX2 was detected.
    let read = unsafe { Lanes::<16>::read(data.as_ptr().add(5)) };
    assert_eq!(&read.0[..], &data[5..21]);
}

#[test]
fn trait_impls_add_iterator_and_reduce() {
    if !avx2() {
        return;
    }
    let (a, b) = (sample(3), sample(4));
    assert_eq!((Lanes(a) + Lanes(b)).0, zip(a, b, i32::wrapping_add));

    for len in [0, 1, 7, 8, 9, 16, 23, 64] {
        let xs: Vec<i32> = (0..len).map(|i| (i * 37 % 101) - 50).collect();
        let want: Vec<i32> = xs.chunks(8).map(|c| c.iter().sum()).collect();
        assert_eq!(ChunkSums::new(&xs).collect::<Vec<_>>(), want, "len {len}");
    }

    let lanes = Lanes(sample(0));
    let acc: i64 = lanes.reduce(10);
    // Each register is summed with wrapping, then widened.
    let want: i64 = 10 + sample(0)
        .chunks(8)
        .map(|c| i64::from(c.iter().fold(0i32, |s, &x| s.wrapping_add(x))))
        .sum::<i64>();
    assert_eq!(acc, want);

    let bytes: Vec<u8> = (0..=255).cycle().take(1000).collect();
    let want = bytes.iter().map(|&b| i32::from(b)).sum::<i32>() + 7;
    assert_eq!(bytes.reduce(7u8), (7u8, want));
    assert_eq!(Vec::<u16>::new().reduce(3), (3, 3));
}

#[test]
fn same_bytes_on_slices() {
    if !avx2() {
        return;
    }
    let base: Vec<u8> = (0..100u32).map(|i| (i * 7 + 3) as u8).collect();
    for len in [0, 1, 31, 32, 33, 64, 65, 100] {
        let a = &base[..len];
        assert!(a.same(&base[..len]), "len {len}");
        assert!(!a.same(&base[..len.saturating_sub(1)]) || len == 0, "length differs, len {len}");
        // A difference at each position: first byte, block boundaries, last byte.
        for pos in [0, 31, 32, len.saturating_sub(1)] {
            if pos < len {
                let mut b = a.to_vec();
                b[pos] ^= 0x80;
                assert!(!a.same(&b), "len {len}, differs at {pos}");
            }
        }
    }
}

#[test]
fn borrowing_impl_with_lifetime() {
    if !avx2() {
        return;
    }
    let data: Vec<u8> = (0..200u32).map(|i| (i % 13) as u8).collect();
    let first_two = {
        let mut blocks = Blocks::new(&data);
        let a = blocks.next_block();
        let b = blocks.next_block();
        // Blocks borrow from `data`, so they outlive the reader.
        (a, b)
    };
    assert_eq!(first_two, (Some(&data[..32]), Some(&data[32..64])));
    let mut blocks = Blocks::new(&data);
    assert_eq!(std::iter::from_fn(|| blocks.next_block()).count(), 200 / Blocks::BLOCK);
    for byte in [0u8, 5, 12, 13] {
        let want = data.iter().filter(|&&b| b == byte).count();
        assert_eq!(Blocks::new(&data).count(byte), want, "byte {byte}");
    }
    let short = [1u8, 2, 3];
    assert_eq!(Blocks::new(&data[..3]).longer(&short), &data[..3]);
    assert_eq!(Blocks::new(&data[..2]).longer(&short), &short);
}

#[test]
fn associated_types_through_self_on_unsized_and_in_bodies() {
    if !avx2() {
        return;
    }
    let bytes: Vec<u8> = (0..100u32).map(|i| (i * 7 % 5) as u8).collect();
    for len in [0, 1, 31, 32, 33, 64, 100] {
        let slice = &bytes[..len];
        let expected = slice.iter().filter(|&&b| b == 3).count();
        assert_eq!(slice.count_of(3), expected, "len {len}");
    }
    assert_eq!(Countdown(4).collect::<Vec<_>>(), [4, 3, 2, 1]);
    assert_eq!(Countdown(0).next(), None);
}
