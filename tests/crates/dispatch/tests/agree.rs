//! Every copy this CPU runs agrees with the scalar reference on
//! pseudo-random inputs of every length around the register sizes; the
//! copies' table lists exactly the copies the CPU's features allow, best
//! first; and the entry points call the best of them.
//!
//! `copies::limit` is left alone here: it changes what every entry point of
//! the process calls, so it has a test binary of its own (tests/limit.rs).
#![cfg(target_arch = "x86_64")]

mod common;

use common::{levels_copies_of_this_cpu, simd_copies_of_this_cpu};
use tfwrap_dispatch_run_pass::{levels, levels_sse2, levels_sse4_1, levels_sse4_2_popcnt, scalar, simd, simd_avx2, simd_sse2};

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
fn runnable_is_exactly_the_copies_this_cpu_has_best_first() {
    let simd: Vec<_> = simd::copies::runnable().map(|l| (l.name, l.features)).collect();
    assert_eq!(simd, simd_copies_of_this_cpu());
    let levels: Vec<_> = levels::copies::runnable().map(|l| (l.name, l.features)).collect();
    assert_eq!(levels, levels_copies_of_this_cpu());
    // best() is the first of them, and asking again changes nothing.
    assert_eq!(simd::copies::best().map(|l| l.name), simd.first().map(|c| c.0));
    assert_eq!(levels::copies::best().map(|l| l.name), levels.first().map(|c| c.0));
    assert_eq!(simd::copies::runnable().count(), simd.len());
}

/// A copy of `simd` called directly, by its module's name: its `name()`
/// and `lanes()`.
fn simd_copy(module: &str) -> (&'static str, usize) {
    match module {
        "simd_sse2" => (simd_sse2::name(), simd_sse2::lanes()),
        "simd_avx2" => (simd_avx2::name(), simd_avx2::lanes()),
        #[cfg(tfwrap_never)]
        "simd_avx512f" => (tfwrap_dispatch_run_pass::simd_avx512f::name(), tfwrap_dispatch_run_pass::simd_avx512f::lanes()),
        other => panic!("a copy nobody made: {other}"),
    }
}

/// A copy of `levels` called directly: its `name()`.
fn levels_copy(module: &str) -> &'static str {
    match module {
        "levels_sse2" => levels_sse2::name(),
        "levels_sse4_1" => levels_sse4_1::name(),
        "levels_sse4_2_popcnt" => levels_sse4_2_popcnt::name(),
        other => panic!("a copy nobody made: {other}"),
    }
}

/// Each table entry's pointers reach the copy it names: the same `name()`
/// and `lanes()` as that copy called directly, and the name is the entry's
/// feature string.
#[test]
fn every_table_entry_points_at_its_own_copy() {
    for level in simd::copies::runnable() {
        let direct = simd_copy(level.name);
        assert_eq!(((level.fns.name)(), (level.fns.lanes)()), direct, "{level:?}");
        assert_eq!(level.features, direct.0, "{level:?}");
    }
    for level in levels::copies::runnable() {
        let direct = levels_copy(level.name);
        assert_eq!((level.fns.name)(), direct, "{level:?}");
        assert_eq!(level.features.replace(' ', ""), direct, "{level:?}");
    }
}

/// Every entry point calls the copy `best()` names: the same answer as the
/// table's pointer and as the copy module called directly.
#[test]
fn entry_points_call_the_best_copy() {
    let best = simd::copies::best().expect("x86-64 always has the SSE2 copy");
    let entry = (simd::name(), simd::lanes());
    assert_eq!(entry, ((best.fns.name)(), (best.fns.lanes)()));
    assert_eq!(entry, simd_copy(best.name));
    assert_eq!(entry.0, simd_copies_of_this_cpu()[0].1);

    let best = levels::copies::best().expect("x86-64 always has the SSE2 copy");
    assert_eq!(levels::name(), (best.fns.name)());
    assert_eq!(levels::name(), levels_copy(best.name));
    assert_eq!(levels::name(), levels_copies_of_this_cpu()[0].1.replace(' ', ""));

    // The computing entry points give the right answers too.
    let mut rng = Rng(3);
    let (a, b) = (rng.vec_i32(77), rng.vec_i32(80));
    let (x, y) = (rng.vec_f32(77), rng.vec_f32(77));
    assert_eq!(simd::sum_i32(&a), scalar::sum_i32(&a));
    assert_eq!(simd::dot_i32(&a, &b), scalar::dot_i32(&a, &b));
    assert!((f64::from(simd::dot_f32(&x, &y)) - scalar::dot_f32(&x, &y)).abs() < 1e-4);
    let words: Vec<u64> = (0..33).map(|_| rng.next()).collect();
    assert_eq!(levels::popcount(&words), words.iter().map(|w| w.count_ones()).sum::<u32>());
    assert_eq!(levels::max(&a), a.iter().copied().max().unwrap());
}

#[test]
fn every_runnable_copy_agrees_with_the_scalar_reference() {
    let copies: Vec<_> = simd::copies::runnable().collect();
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
            let name = k.name;
            assert_eq!((k.fns.sum_i32)(&a), sum, "{name} sum_i32, n = {n}");
            assert_eq!((k.fns.dot_i32)(&a, &b), dot, "{name} dot_i32, n = {n}");
            assert_eq!((k.fns.dot_i32)(&b, &a), dot, "{name} dot_i32 swapped, n = {n}");
            let got = f64::from((k.fns.dot_f32)(&x, &y));
            assert!((got - fdot).abs() <= bound, "{name} dot_f32, n = {n}: {got} vs {fdot}");
        }
    }
}

/// The sums wrap where the reference wraps, at the lane level too.
#[test]
fn extreme_values_wrap_like_the_reference() {
    let cases: [&[i32]; 4] = [&[i32::MAX; 37], &[i32::MIN; 64], &[-1, i32::MIN, i32::MAX, 1, 2, 3, 4, 5, 6], &[46_341; 33]];
    for xs in cases {
        for k in simd::copies::runnable() {
            assert_eq!((k.fns.sum_i32)(xs), scalar::sum_i32(xs), "{} sum_i32 of {xs:?}", k.name);
            assert_eq!((k.fns.dot_i32)(xs, xs), scalar::dot_i32(xs, xs), "{} dot_i32 of {xs:?}", k.name);
        }
        assert_eq!(simd::sum_i32(xs), scalar::sum_i32(xs), "entry point sum_i32 of {xs:?}");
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
    let lanes: Vec<usize> = simd::copies::runnable().map(|k| (k.fns.lanes)()).collect();
    assert!(lanes.windows(2).all(|w| w[0] > w[1]), "copies not best first: {lanes:?}");
}

/// The per-copy horizontal sums, each on a register whose lanes are 1..=N.
/// They take a copy's own vector type, so they get no entry point.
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

/// Only in a build with `--cfg tfwrap_never`: the conditional copy is there
/// and complete, in the table only on a CPU that has AVX-512.
#[cfg(tfwrap_never)]
#[test]
fn conditional_copy_exists_when_its_cfg_is_set() {
    use tfwrap_dispatch_run_pass::simd_avx512f;
    assert_eq!((simd_avx512f::NAME, simd_avx512f::LANES), ("avx512f", 16));
    assert_eq!(size_of::<simd_avx512f::I32s>(), 64);
    let listed = simd::copies::runnable().any(|l| l.name == "simd_avx512f");
    assert_eq!(listed, is_x86_feature_detected!("avx512f"));
    if is_x86_feature_detected!("avx512f") {
        let xs: Vec<i32> = (0..1000).collect();
        assert_eq!(simd_avx512f::sum_i32(&xs), scalar::sum_i32(&xs));
        assert_eq!(simd_avx512f::Accumulator::default().total(), 0);
        assert_eq!(simd::name(), "avx512f");
    }
}

/// The copies for dotted features agree with plain code.
#[test]
fn dotted_feature_copies_agree() {
    let copies: Vec<_> = levels::copies::runnable().collect();
    let mut rng = Rng(7);
    for n in (0..=40).chain([1001]) {
        let xs = rng.vec_i32(n);
        let words: Vec<u64> = (0..n).map(|_| rng.next()).collect();
        let max = xs.iter().copied().fold(i32::MIN, i32::max);
        let ones: u32 = words.iter().map(|w| w.count_ones()).sum();
        for level in &copies {
            assert_eq!((level.fns.max)(&xs), max, "{} max, n = {n}", level.name);
            assert_eq!((level.fns.popcount)(&words), ones, "{} popcount, n = {n}", level.name);
        }
    }
    // Lanes that differ only in sign: a wrong select or an unsigned maximum
    // would pick the negative ones.
    for level in &copies {
        assert_eq!((level.fns.max)(&[-1, i32::MIN, -7, 3, i32::MIN, -2, -3, -4]), 3, "{}", level.name);
    }
}
