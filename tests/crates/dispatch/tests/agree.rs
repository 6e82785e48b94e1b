//! Every copy this CPU can run agrees with the scalar reference on
//! pseudo-random inputs of every length around the register sizes, and the
//! dispatcher picks the copy the CPU's features call for.
#![cfg(target_arch = "x86_64")]

use tfwrap_dispatch_run_pass::{available, detect, levels_available, scalar, simd_avx2, simd_sse2};

/// xorshift64: small, deterministic, no crates.
struct Rng(u64);

impl Rng {
    fn next(&mut self) -> u64 {
        self.0 ^= self.0 << 13;
        self.0 ^= self.0 >> 7;
        self.0 ^= self.0 << 17;
        self.0
    }
    /// Any i32, so sums and products wrap.
    fn i32(&mut self) -> i32 {
        self.next() as i32
    }
    /// In [-1, 1).
    fn f32(&mut self) -> f32 {
        (self.next() >> 40) as f32 / (1u64 << 23) as f32 - 1.0
    }
    fn vec_i32(&mut self, n: usize) -> Vec<i32> {
        (0..n).map(|_| self.i32()).collect()
    }
    fn vec_f32(&mut self, n: usize) -> Vec<f32> {
        (0..n).map(|_| self.f32()).collect()
    }
}

/// Every length up to a few registers of the widest copy (remainders of
/// every size), and some long ones.
fn lengths() -> impl Iterator<Item = usize> {
    (0..=140).chain([1000, 4099, 65_537])
}

#[test]
fn every_available_copy_agrees_with_the_scalar_reference() {
    let copies = available();
    assert!(!copies.is_empty());
    let mut rng = Rng(0x9e37_79b9_7f4a_7c15);
    for n in lengths() {
        let (a, b) = (rng.vec_i32(n), rng.vec_i32(n + n % 3)); // b may be longer
        let (x, y) = (rng.vec_f32(n), rng.vec_f32(n));
        let sum = scalar::sum_i32(&a);
        let dot = scalar::dot_i32(&a, &b);
        let fdot = scalar::dot_f32(&x, &y);
        let bound: f64 = x.iter().zip(&y).map(|(&p, &q)| f64::from((p * q).abs())).sum::<f64>() * 1e-5 + 1e-6;
        for k in &copies {
            let name = k.name();
            assert_eq!(k.sum_i32(&a), sum, "{name} sum_i32, n = {n}");
            assert_eq!(k.dot_i32(&a, &b), dot, "{name} dot_i32, n = {n}");
            assert_eq!(k.dot_i32(&b, &a), dot, "{name} dot_i32 swapped, n = {n}");
            let got = f64::from(k.dot_f32(&x, &y));
            assert!((got - fdot).abs() <= bound, "{name} dot_f32, n = {n}: {got} vs {fdot}");
        }
    }
}

/// The sums wrap where the reference wraps, at the lane level too.
#[test]
fn extreme_values_wrap_like_the_reference() {
    let cases: [&[i32]; 4] = [&[i32::MAX; 37], &[i32::MIN; 64], &[-1, i32::MIN, i32::MAX, 1, 2, 3, 4, 5, 6], &[46_341; 33]];
    for xs in cases {
        for k in available() {
            assert_eq!(k.sum_i32(xs), scalar::sum_i32(xs), "{} sum_i32 of {xs:?}", k.name());
            assert_eq!(k.dot_i32(xs, xs), scalar::dot_i32(xs, xs), "{} dot_i32 of {xs:?}", k.name());
        }
    }
}

/// The accumulator type and its impl block exist in each copy and agree
/// with a sum of everything pushed.
#[test]
fn accumulators_of_each_copy() {
    macro_rules! check {
        ($copy:ident) => {{
            let mut rng = Rng(42);
            let mut acc = $copy::Accumulator::default();
            let mut all = Vec::new();
            for n in [0, 1, 3, 8, 9, 17, 100, 5] {
                let xs = rng.vec_i32(n);
                acc.push(&xs);
                all.extend_from_slice(&xs);
                assert_eq!(acc.total(), scalar::sum_i32(&all), "{} after {} values", $copy::NAME, all.len());
            }
        }};
    }
    check!(simd_sse2);
    if is_x86_feature_detected!("avx2") {
        check!(simd_avx2);
    }
}

/// Each copy kept exactly its own marked items.
#[test]
fn marked_items_belong_to_their_copy() {
    assert_eq!((simd_sse2::NAME, simd_sse2::LANES), ("sse2", 4));
    assert_eq!((simd_avx2::NAME, simd_avx2::LANES), ("avx2", 8));
    assert_eq!(size_of::<simd_sse2::I32s>(), 4 * simd_sse2::LANES);
    assert_eq!(size_of::<simd_avx2::F32s>(), 4 * simd_avx2::LANES);
    let lanes: Vec<usize> = available().iter().map(|k| k.lanes()).collect();
    assert!(lanes.windows(2).all(|w| w[0] < w[1]), "copies not best last: {lanes:?}");
}

/// The per-copy horizontal sums, each on a register whose lanes are 1..=N.
#[test]
fn horizontal_sums() {
    let v: [i32; 4] = [1, 2, 3, 4];
    // SAFETY: same size, any bit pattern is valid.
    let sse: simd_sse2::I32s = unsafe { core::mem::transmute(v) };
    assert_eq!(simd_sse2::hsum_i32(sse), 10);
    if is_x86_feature_detected!("avx2") {
        let v: [i32; 8] = [1, 2, 3, 4, 5, 6, 7, 8];
        // SAFETY: as above.
        let avx: simd_avx2::I32s = unsafe { core::mem::transmute(v) };
        assert_eq!(simd_avx2::hsum_i32(avx), 36);
    }
}

#[test]
fn detect_picks_the_best_copy_for_this_cpu() {
    let best = detect().expect("x86-64 always has a copy").name();
    let expected = if cfg!(tfwrap_never) && is_x86_feature_detected!("avx512f") {
        "avx512f"
    } else if is_x86_feature_detected!("avx2") {
        "avx2"
    } else {
        "sse2"
    };
    assert_eq!(best, expected);
}

/// Only in a build with `--cfg tfwrap_never`: the conditional copy is there
/// and complete, and it is used only on a CPU that has AVX-512.
#[cfg(tfwrap_never)]
#[test]
fn conditional_copy_exists_when_its_cfg_is_set() {
    use tfwrap_dispatch_run_pass::{simd_avx512f, Kernels};
    assert_eq!((simd_avx512f::NAME, simd_avx512f::LANES), ("avx512f", 16));
    assert_eq!(size_of::<simd_avx512f::I32s>(), 64);
    let k: &dyn Kernels = &simd_avx512f::Kernel;
    assert_eq!(k.lanes(), 16);
    if is_x86_feature_detected!("avx512f") {
        let xs: Vec<i32> = (0..1000).collect();
        assert_eq!(k.sum_i32(&xs), scalar::sum_i32(&xs));
        assert_eq!(simd_avx512f::Accumulator::default().total(), 0);
    }
}

/// The copies for dotted features agree with plain code, and the one picked
/// for this CPU is the best its features allow.
#[test]
fn dotted_feature_copies_agree_and_the_best_is_picked() {
    let copies = levels_available();
    let names: Vec<&str> = copies.iter().map(|l| l.name).collect();
    let mut expected = vec!["sse2"];
    if is_x86_feature_detected!("sse4.1") {
        expected.push("sse4.1");
    }
    if is_x86_feature_detected!("sse4.2") && is_x86_feature_detected!("popcnt") {
        expected.push("sse4.2,popcnt");
    }
    assert_eq!(names, expected);
    let mut rng = Rng(7);
    for n in (0..=40).chain([1001]) {
        let xs = rng.vec_i32(n);
        let words: Vec<u64> = (0..n).map(|_| rng.next()).collect();
        let max = xs.iter().copied().fold(i32::MIN, i32::max);
        let ones: u32 = words.iter().map(|w| w.count_ones()).sum();
        for level in &copies {
            assert_eq!((level.max)(&xs), max, "{} max, n = {n}", level.name);
            assert_eq!((level.popcount)(&words), ones, "{} popcount, n = {n}", level.name);
        }
    }
    // Lanes that differ only in sign: a wrong select or an unsigned maximum
    // would pick the negative ones.
    for level in &copies {
        assert_eq!((level.max)(&[-1, i32::MIN, -7, 3, i32::MIN, -2, -3, -4]), 3, "{}", level.name);
    }
}
