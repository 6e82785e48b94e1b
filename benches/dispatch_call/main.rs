//! Calls `add` N times through its entry point (`simd::add`) or directly in
//! the AVX2 copy (`simd_avx2::add`), in a function of its own that callgrind
//! collects alone: `dispatch_call entry N` or `dispatch_call direct N`.

use std::hint::black_box;

use dispatch_call::{simd, simd_avx2};

#[inline(never)]
fn through_entry(n: u64) -> u64 {
    let mut acc = 0u64;
    for i in 0..n {
        acc = simd::add(black_box(acc), black_box(i));
    }
    acc
}

#[inline(never)]
fn direct(n: u64) -> u64 {
    let mut acc = 0u64;
    for i in 0..n {
        acc = simd_avx2::add(black_box(acc), black_box(i));
    }
    acc
}

fn main() {
    let args: Vec<String> = std::env::args().collect();
    let (mode, n) = match args.as_slice() {
        [_, mode, n] => (mode.as_str(), n.parse::<u64>().expect("N is a number")),
        _ => {
            eprintln!("usage: dispatch_call entry|direct N");
            std::process::exit(2);
        }
    };
    // Detection runs here, outside the measured functions; the direct call
    // is only sound where the entry point would choose that copy too.
    let best = simd::copies::best().map(|level| level.name);
    if best != Some("simd_avx2") {
        eprintln!("the best copy here is {best:?}, not simd_avx2: no AVX2, nothing to compare");
        std::process::exit(3);
    }
    let sum = match mode {
        "entry" => through_entry(n),
        "direct" => direct(n),
        _ => {
            eprintln!("mode is entry or direct, not {mode}");
            std::process::exit(2);
        }
    };
    // The loops add 0..n: both must give n(n-1)/2.
    assert_eq!(sum, n.wrapping_mul(n.wrapping_sub(1)) / 2);
    println!("{sum}");
}
