//! Run-time dispatch: one module, written once, compiled for SSE2 and for
//! AVX2, and the copy this CPU runs best picked when the program starts.
//!
//! Run it:            `cargo run --release --example dispatch`
//! See the expansion: `build/tfwrap-expand examples/dispatch.rs`
//!
//! `#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]` turns
//! `mod dot` into two modules, `dot_sse2` and `dot_avx2`. Every function in
//! each copy is compiled with that copy's feature enabled and stays safe to
//! call; items marked `#[for_target_feature("...")]` are kept only in the
//! copies whose features include that name. The one rule left to you: call a
//! copy only on a CPU that has its features, which is what `pick` checks.
//!
//! To adapt it: put your kernels in the module, mark what differs per copy,
//! and list the copies in `copies()`. For an AVX-512 copy that only some
//! builds compile, add `conditional("avx512f", your_cfg)` to the arguments:
//! the copy `dot_avx512f` then carries `#[cfg(your_cfg)]`.

use std::hint::black_box;
use std::time::{Duration, Instant};

#[cfg(target_arch = "x86_64")]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
mod dot {
    use core::arch::x86_64::*;

    /// f32 lanes in one register.
    #[for_target_feature("sse2")]
    pub const LANES: usize = 4;
    #[for_target_feature("avx2")]
    pub const LANES: usize = 8;

    /// Dot product of the common prefix of `a` and `b`. Four registers of
    /// partial sums keep four additions in flight; the tail is scalar.
    #[for_target_feature("sse2")]
    pub fn dot(a: &[f32], b: &[f32]) -> f32 {
        let n = a.len().min(b.len());
        let (a, b) = (&a[..n], &b[..n]);
        let mut acc = [_mm_setzero_ps(); 4];
        let (ca, cb) = (a.chunks_exact(4 * LANES), b.chunks_exact(4 * LANES));
        let tail = dot_scalar(ca.remainder(), cb.remainder());
        for (x, y) in ca.zip(cb) {
            for (k, acc) in acc.iter_mut().enumerate() {
                // SAFETY: `x` and `y` hold 4 * LANES floats; unaligned loads.
                let (vx, vy) = unsafe {
                    (_mm_loadu_ps(x.as_ptr().add(k * LANES)), _mm_loadu_ps(y.as_ptr().add(k * LANES)))
                };
                *acc = _mm_add_ps(*acc, _mm_mul_ps(vx, vy));
            }
        }
        let sum = _mm_add_ps(_mm_add_ps(acc[0], acc[1]), _mm_add_ps(acc[2], acc[3]));
        let mut lanes = [0f32; LANES];
        // SAFETY: `lanes` has room for one register.
        unsafe { _mm_storeu_ps(lanes.as_mut_ptr(), sum) };
        lanes.iter().sum::<f32>() + tail
    }

    #[for_target_feature("avx2")]
    pub fn dot(a: &[f32], b: &[f32]) -> f32 {
        let n = a.len().min(b.len());
        let (a, b) = (&a[..n], &b[..n]);
        let mut acc = [_mm256_setzero_ps(); 4];
        let (ca, cb) = (a.chunks_exact(4 * LANES), b.chunks_exact(4 * LANES));
        let tail = dot_scalar(ca.remainder(), cb.remainder());
        for (x, y) in ca.zip(cb) {
            for (k, acc) in acc.iter_mut().enumerate() {
                // SAFETY: `x` and `y` hold 4 * LANES floats; unaligned loads.
                let (vx, vy) = unsafe {
                    (_mm256_loadu_ps(x.as_ptr().add(k * LANES)), _mm256_loadu_ps(y.as_ptr().add(k * LANES)))
                };
                *acc = _mm256_add_ps(*acc, _mm256_mul_ps(vx, vy));
            }
        }
        let sum = _mm256_add_ps(_mm256_add_ps(acc[0], acc[1]), _mm256_add_ps(acc[2], acc[3]));
        // Fold the two 128-bit halves, then the four lanes.
        let half = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps::<1>(sum));
        let mut lanes = [0f32; 4];
        // SAFETY: `lanes` has room for one 128-bit register.
        unsafe { _mm_storeu_ps(lanes.as_mut_ptr(), half) };
        lanes.iter().sum::<f32>() + tail
    }

    /// Shared by both copies (and compiled for each copy's feature).
    fn dot_scalar(a: &[f32], b: &[f32]) -> f32 {
        a.iter().zip(b).map(|(x, y)| x * y).sum()
    }

    /// Shared as well, built on the copy's own `dot`.
    pub fn norm(a: &[f32]) -> f32 {
        dot(a, a).sqrt()
    }
}

/// The portable reference: one addition after another, which the compiler
/// may not reorder for floats, so it cannot vectorise it.
fn dot_scalar(a: &[f32], b: &[f32]) -> f32 {
    a.iter().zip(b).map(|(x, y)| x * y).sum()
}

fn norm_scalar(a: &[f32]) -> f32 {
    dot_scalar(a, a).sqrt()
}

/// One way to compute the kernels.
struct Copy {
    name: &'static str,
    lanes: usize,
    dot: fn(&[f32], &[f32]) -> f32,
    norm: fn(&[f32]) -> f32,
}

/// The copies this CPU can run, scalar first and the best last.
fn copies() -> Vec<Copy> {
    let mut all = vec![Copy { name: "scalar", lanes: 1, dot: dot_scalar, norm: norm_scalar }];
    #[cfg(target_arch = "x86_64")]
    {
        // SSE2 is part of every x86-64 CPU; AVX2 must be asked for.
        all.push(Copy { name: "dot_sse2", lanes: dot_sse2::LANES, dot: dot_sse2::dot, norm: dot_sse2::norm });
        if is_x86_feature_detected!("avx2") {
            all.push(Copy { name: "dot_avx2", lanes: dot_avx2::LANES, dot: dot_avx2::dot, norm: dot_avx2::norm });
        }
    }
    all
}

/// xorshift64, so the example needs nothing but std.
fn random_f32s(n: usize, mut state: u64) -> Vec<f32> {
    (0..n)
        .map(|_| {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            (state >> 40) as f32 / (1u64 << 23) as f32 - 1.0 // in [-1, 1)
        })
        .collect()
}

/// Nanoseconds per element of `dot` on `a` and `b`: the best of five runs of
/// about 50 ms each.
fn ns_per_element(dot: fn(&[f32], &[f32]) -> f32, a: &[f32], b: &[f32]) -> f64 {
    let mut reps = 1u32;
    loop {
        let start = Instant::now();
        for _ in 0..reps {
            black_box(dot(black_box(a), black_box(b)));
        }
        if start.elapsed() >= Duration::from_millis(50) {
            break;
        }
        reps *= 2;
    }
    (0..5)
        .map(|_| {
            let start = Instant::now();
            for _ in 0..reps {
                black_box(dot(black_box(a), black_box(b)));
            }
            start.elapsed().as_secs_f64() * 1e9 / (f64::from(reps) * a.len() as f64)
        })
        .fold(f64::INFINITY, f64::min)
}

fn main() {
    // 4096 pairs fit in the L1 cache, so the timing shows the arithmetic
    // rather than the memory.
    let n = 4096;
    let (a, b) = (random_f32s(n, 0x2545_f491_4f6c_dd1d), random_f32s(n, 0x9e37_79b9_7f4a_7c15));
    let exact: f64 = a.iter().zip(&b).map(|(&x, &y)| f64::from(x) * f64::from(y)).sum();

    let copies = copies();
    let best = copies.last().expect("the scalar copy is always there");
    println!("this CPU: {}", cpu_features());
    println!("picked: {} ({} lanes)", best.name, best.lanes);
    println!(
        "dot product of {n} pseudo-random f32 pairs: {:.6} (exact {exact:.6}); norm of the first: {:.6}",
        (best.dot)(&a, &b),
        (best.norm)(&a)
    );
    if cfg!(debug_assertions) {
        println!("note: a debug build; run with --release for meaningful times");
    }

    println!();
    println!("{:<10} {:>6} {:>14} {:>9} {:>14}", "copy", "lanes", "ns/element", "speed-up", "result");
    let mut scalar_ns = None;
    for copy in &copies {
        let result = (copy.dot)(&a, &b);
        // Each copy adds in its own order, so the last digits differ.
        assert!((f64::from(result) - exact).abs() < 1e-3, "{} is wrong: {result}", copy.name);
        let ns = ns_per_element(copy.dot, &a, &b);
        let base = *scalar_ns.get_or_insert(ns);
        println!("{:<10} {:>6} {:>14.4} {:>8.1}x {:>14.6}", copy.name, copy.lanes, ns, base / ns, result);
    }
}

/// What `is_x86_feature_detected!` says about the features the copies use.
fn cpu_features() -> String {
    #[cfg(target_arch = "x86_64")]
    {
        let yes_no = |b: bool| if b { "yes" } else { "no" };
        format!(
            "sse2 {}, avx2 {}, avx512f {}",
            yes_no(is_x86_feature_detected!("sse2")),
            yes_no(is_x86_feature_detected!("avx2")),
            yes_no(is_x86_feature_detected!("avx512f"))
        )
    }
    #[cfg(not(target_arch = "x86_64"))]
    {
        "not x86-64: scalar code only".to_string()
    }
}
