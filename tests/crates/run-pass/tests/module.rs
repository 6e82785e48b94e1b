//! The AVX2 backend module, rewritten as a whole by `#[unsafe_target_feature]`,
//! against the scalar reference. Skipped on CPUs without AVX2.
#![cfg(target_arch = "x86_64")]

use core::arch::x86_64::{__m256i, _mm256_setr_epi32};
use tfwrap_run_pass::backend::{self, avx2, avx2::Kernel, avx2::Op, avx2::Stats, scalar};

fn avx2() -> bool {
    let ok = is_x86_feature_detected!("avx2");
    if !ok {
        eprintln!("skipped: no AVX2");
    }
    ok
}

/// A reproducible spread of values, extremes included.
fn values(n: usize, seed: u32) -> Vec<i32> {
    let mut s = seed | 1;
    (0..n)
        .map(|i| {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            match i % 29 {
                5 => i32::MIN,
                17 => i32::MAX,
                _ => s as i32,
            }
        })
        .collect()
}

fn reg(l: [i32; 8]) -> __m256i {
    // SAFETY: AVX (implied by AVX2) is detected by every caller.
    unsafe { _mm256_setr_epi32(l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]) }
}

const LENGTHS: [usize; 9] = [0, 1, 7, 8, 9, 15, 16, 31, 100];

#[test]
fn free_functions_match_scalar() {
    if !avx2() {
        return;
    }
    for (seed, n) in LENGTHS.into_iter().enumerate() {
        let xs = values(n, seed as u32 + 1);
        assert_eq!(avx2::stats(&xs), scalar::stats(&xs), "stats, len {n}");
        // SAFETY: `xs` holds `n` i32s and AVX2 was detected.
        let raw = unsafe { avx2::sum_raw(xs.as_ptr(), n) };
        assert_eq!(raw, xs.iter().map(|&x| i64::from(x)).sum::<i64>(), "sum_raw, len {n}");
        // Products of full-range lanes reach 2^62; narrow them so the sums fit i64.
        let narrow = |v: Vec<i32>| v.into_iter().map(|x| x >> 4).collect::<Vec<_>>();
        let (xs4, ys4) = (narrow(xs.clone()), narrow(values(n, seed as u32 + 99)));
        assert_eq!(avx2::reduce::products::dot(&xs4, &ys4), scalar::dot(&xs4, &ys4), "dot, len {n}");

        let mut abs = xs.clone();
        backend::abs_in_place(&mut abs);
        assert_eq!(abs, xs.iter().map(|x| x.wrapping_abs()).collect::<Vec<_>>(), "abs, len {n}");
    }
    const { assert!(avx2::HAS_BACKEND) };
    assert_eq!(avx2::LANES, 8);
}

#[test]
fn generic_kernel_over_trait_impl() {
    if !avx2() {
        return;
    }
    for op in Op::ALL {
        for n in LENGTHS {
            let (a, b) = (values(n, 3), values(n, 4));
            // `out` is longer than the inputs: only the common length is written.
            let mut out = vec![-1; n + 3];
            avx2::zip_with(&op, &a, &b, &mut out);
            let want: Vec<i32> = a.iter().zip(&b).map(|(&x, &y)| scalar::apply(op, x, y)).collect();
            assert_eq!(&out[..n], &want[..], "{op:?}, len {n}");
            assert_eq!(&out[n..], &[-1; 3], "{op:?}, len {n}: wrote past the inputs");
        }
        assert_eq!(op.scalar(i32::MAX, 3), scalar::apply(op, i32::MAX, 3), "{op:?}");
        assert_eq!(op.name(), format!("{op:?}").to_lowercase());
    }
    // Through a trait object as well; its default methods are the trait's own.
    struct Sub;
    impl Kernel for Sub {
        fn lanes(&self, a: __m256i, b: __m256i) -> __m256i {
            // SAFETY: only called from the AVX2 backend, after detection.
            unsafe { core::arch::x86_64::_mm256_sub_epi32(a, b) }
        }
        fn scalar(&self, a: i32, b: i32) -> i32 {
            a.wrapping_sub(b)
        }
    }
    let k: &dyn Kernel = &Sub;
    assert_eq!(k.name(), "kernel");
    let (a, b) = (values(13, 5), values(13, 6));
    let mut out = vec![0; 13];
    avx2::zip_with(k, &a, &b, &mut out);
    assert_eq!(out, a.iter().zip(&b).map(|(&x, &y)| x.wrapping_sub(y)).collect::<Vec<_>>());
}

#[test]
fn impls_and_nested_reductions() {
    if !avx2() {
        return;
    }
    let (a, b) = (values(20, 7), values(9, 8));
    let (sa, sb) = (avx2::stats(&a).unwrap(), avx2::stats(&b).unwrap());
    let joined: Vec<i32> = a.iter().chain(&b).copied().collect();
    assert_eq!(sa.merge(sb), scalar::stats(&joined).unwrap());
    assert_eq!(sa + sb, sa.merge(sb));
    let s = Stats { min: -1, max: 4, sum: 6, len: 4 };
    assert_eq!(s.mean(), Some(1.5));
    assert_eq!(Stats { len: 0, ..s }.mean(), None);

    for lanes in [[1, 2, 3, 4, 5, 6, 7, 8], [9, -3, i32::MIN, 0, i32::MAX, 4, -4, 2], [-5; 8]] {
        let v = reg(lanes);
        assert_eq!(avx2::reduce::hmin(v), *lanes.iter().min().unwrap(), "{lanes:?}");
        assert_eq!(avx2::reduce::hmax(v), *lanes.iter().max().unwrap(), "{lanes:?}");
        assert_eq!(avx2::reduce::hsum(v), lanes.iter().fold(0i32, |s, &x| s.wrapping_add(x)), "{lanes:?}");
        let mut rev = lanes;
        rev.reverse();
        assert_eq!(backend::reverse8(lanes), Some(rev));
        assert_eq!(backend::to_lanes(v), lanes);
    }
    // Four i64 lanes, negative and beyond 32 bits.
    let wide = [-3i64, 1 << 40, -(1 << 35) - 7, 12];
    // SAFETY: [i64; 4] and __m256i have the same size.
    let v: __m256i = unsafe { core::mem::transmute(wide) };
    assert_eq!(avx2::reduce::hsum64(v), wide.iter().sum::<i64>());
}
