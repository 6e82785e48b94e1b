//! Run-time dispatch: one module, written once, compiled for SSE2 and for
//! AVX2, and the copy this CPU runs best called through safe entry points.
//!
//! Run it:            `cargo run --release --example dispatch`
//! See the expansion: `build/tfwrap-expand examples/dispatch.rs`
//!
//! `#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]` turns
//! `mod simd` into two modules, `simd_sse2` and `simd_avx2`. Every function
//! in each copy is compiled with that copy's feature enabled and stays safe
//! to call; items marked `#[for_target_feature("...")]` are kept only in the
//! copies whose features include that name.
//!
//! `#[tfwrap::dispatch]` above it adds a module `simd` with an entry point
//! per public function that every copy has: `simd::dot(a, b)` calls
//! `simd_avx2::dot` on a CPU with AVX2 and `simd_sse2::dot` elsewhere, the
//! CPU's features detected on the first call. `simd::copies` lists the
//! copies this CPU runs, best first, each with its functions as safe
//! pointers (`level.fns.dot`), which is how the table below times each one.
//!
//! To adapt it: put your kernels in the module, mark what differs per copy,
//! and call the entry points. For an AVX-512 copy that only some builds
//! compile, add `conditional("avx512f", your_cfg)` to the arguments: the
//! copy `simd_avx512f` then carries `#[cfg(your_cfg)]`, and the entry points
//! try it first where it exists.

use std::hint::black_box;
use std::time::{Duration, Instant};

#[cfg(target_arch = "x86_64")]
#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
mod simd {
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

    /// Shared by both copies (and compiled for each copy's feature). Private,
    /// so it gets no entry point.
    fn dot_scalar(a: &[f32], b: &[f32]) -> f32 {
        a.iter().zip(b).map(|(x, y)| x * y).sum()
    }

    /// Shared as well, built on the copy's own `dot`.
    pub fn norm(a: &[f32]) -> f32 {
        dot(a, a).sqrt()
    }

    /// The copy's lane count, so that the entry point `simd::lanes()` tells
    /// which copy it calls.
    pub fn lanes() -> usize {
        LANES
    }
}

/// The portable reference: one addition after another, which the compiler
/// may not reorder for floats, so it cannot vectorise it.
fn dot_scalar(a: &[f32], b: &[f32]) -> f32 {
    a.iter().zip(b).map(|(x, y)| x * y).sum()
}

/// One row of the table: a way to compute the dot product.
struct Row {
    name: &'static str,
    lanes: usize,
    dot: fn(&[f32], &[f32]) -> f32,
}

/// Scalar code first, then every copy this CPU runs, the weakest first, and
/// last the entry point, which calls the best of them.
fn rows() -> Vec<Row> {
    let mut rows = vec![Row { name: "scalar", lanes: 1, dot: dot_scalar }];
    #[cfg(target_arch = "x86_64")]
    {
        let mut copies: Vec<_> = simd::copies::runnable().collect();
        copies.reverse();
        rows.extend(copies.iter().map(|level| Row { name: level.name, lanes: (level.fns.lanes)(), dot: level.fns.dot }));
        rows.push(Row { name: "simd::dot", lanes: simd::lanes(), dot: simd::dot });
    }
    rows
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

    #[cfg(target_arch = "x86_64")]
    {
        let names: Vec<String> =
            simd::copies::runnable().map(|level| format!("{} ({})", level.name, level.features)).collect();
        println!("copies this CPU runs, best first: {}", names.join(", "));
        let best = simd::copies::best().expect("every x86-64 CPU runs the SSE2 copy");
        println!("picked: {} ({} lanes)", best.name, simd::lanes());
        println!(
            "dot product of {n} pseudo-random f32 pairs: {:.6} (exact {exact:.6}); norm of the first: {:.6}",
            simd::dot(&a, &b),
            simd::norm(&a)
        );
    }
    #[cfg(not(target_arch = "x86_64"))]
    println!("not x86-64: scalar code only; dot product of {n} pseudo-random f32 pairs: exact {exact:.6}");
    if cfg!(debug_assertions) {
        println!("note: a debug build; run with --release for meaningful times");
    }

    println!();
    println!("{:<10} {:>6} {:>14} {:>9} {:>14}", "copy", "lanes", "ns/element", "speed-up", "result");
    let mut scalar_ns = None;
    for row in rows() {
        let result = (row.dot)(&a, &b);
        // Each copy adds in its own order, so the last digits differ.
        assert!((f64::from(result) - exact).abs() < 1e-3, "{} is wrong: {result}", row.name);
        let ns = ns_per_element(row.dot, &a, &b);
        let base = *scalar_ns.get_or_insert(ns);
        println!("{:<10} {:>6} {:>14.4} {:>8.1}x {:>14.6}", row.name, row.lanes, ns, base / ns, result);
    }
}
