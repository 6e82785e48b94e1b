//! The same tests on every form of the byte search: the classic
//! `#[target_feature] unsafe fn`s, the port to a module-level
//! `#[unsafe_target_feature]`, and the crate's dispatching functions, each
//! checked against the scalar reference. The AVX2 forms run only on CPUs that
//! have AVX2.
#![cfg(target_arch = "x86_64")]

use tfwrap_port_run_pass::{classic, ported, scalar};

struct Backend {
    name: &'static str,
    find: fn(u8, &[u8]) -> Option<usize>,
    rfind: fn(u8, &[u8]) -> Option<usize>,
    count: fn(u8, &[u8]) -> usize,
    find2: fn(u8, u8, &[u8]) -> Option<usize>,
}

fn backends() -> Vec<Backend> {
    use tfwrap_port_run_pass as dispatch;
    let mut all = vec![Backend {
        name: "dispatch",
        find: dispatch::find,
        rfind: dispatch::rfind,
        count: dispatch::count,
        find2: dispatch::find2,
    }];
    if is_x86_feature_detected!("avx2") {
        // SAFETY (each closure): this CPU has AVX2, checked just above.
        all.push(Backend {
            name: "classic",
            find: |n, h| unsafe { classic::find(n, h) },
            rfind: |n, h| unsafe { classic::rfind(n, h) },
            count: |n, h| unsafe { classic::count(n, h) },
            find2: |a, b, h| unsafe { classic::find2(a, b, h) },
        });
        all.push(Backend {
            name: "ported",
            find: ported::find,
            rfind: ported::rfind,
            count: ported::count,
            find2: ported::find2,
        });
    } else {
        eprintln!("no AVX2: only the dispatching functions (scalar path) are tested");
    }
    all
}

/// Every function of every backend agrees with the reference on `hay` for
/// each needle in `needles`.
fn check(backends: &[Backend], hay: &[u8], needles: &[u8], what: &dyn Fn() -> String) {
    for b in backends {
        for &n in needles {
            assert_eq!((b.find)(n, hay), scalar::find(n, hay), "{} find {n:#04x}: {}", b.name, what());
            assert_eq!((b.rfind)(n, hay), scalar::rfind(n, hay), "{} rfind {n:#04x}: {}", b.name, what());
            assert_eq!((b.count)(n, hay), scalar::count(n, hay), "{} count {n:#04x}: {}", b.name, what());
            for &m in needles {
                assert_eq!((b.find2)(n, m, hay), scalar::find2(n, m, hay), "{} find2 {n:#04x} {m:#04x}: {}", b.name, what());
            }
        }
    }
}

#[test]
fn known_answers() {
    let hay = b"the quick brown fox jumps over the lazy dog, then the quick brown cat";
    // (needle, find, rfind, count)
    let table: &[(u8, Option<usize>, Option<usize>, usize)] = &[
        (b't', Some(0), Some(68), 5),
        (b'g', Some(42), Some(42), 1),
        (b',', Some(43), Some(43), 1),
        (b'z', Some(37), Some(37), 1),
        (b'Q', None, None, 0),
    ];
    for b in &backends() {
        for &(n, first, last, count) in table {
            assert_eq!((b.find)(n, hay), first, "{} find {:?}", b.name, n as char);
            assert_eq!((b.rfind)(n, hay), last, "{} rfind {:?}", b.name, n as char);
            assert_eq!((b.count)(n, hay), count, "{} count {:?}", b.name, n as char);
        }
        assert_eq!((b.find2)(b'z', b'x', hay), Some(18), "{}", b.name);
        assert_eq!((b.find2)(b'Q', b'Q', hay), None, "{}", b.name);
        assert_eq!((b.find)(0, &[]), None, "{} empty", b.name);
        assert_eq!((b.rfind)(0, &[]), None, "{} empty", b.name);
        assert_eq!((b.count)(0, &[]), 0, "{} empty", b.name);
        assert_eq!((b.find2)(0, 1, &[]), None, "{} empty", b.name);
    }
}

#[test]
fn lengths_around_register_and_loop_boundaries_at_every_alignment() {
    const LENGTHS: [usize; 26] = [
        0, 1, 2, 31, 32, 33, 63, 64, 65, 95, 96, 97, 127, 128, 129, 130, 159, 160, 161, 191, 192, 255,
        256, 257, 288, 300,
    ];
    let backends = backends();
    let mut buf = vec![b'.'; 300 + 32];
    for len in LENGTHS {
        // Needles at the ends, at register and unrolled-loop edges, and nowhere.
        let mut places: Vec<usize> = [0, 1, 15, 31, 32, 33, 63, 64, 96, 127, 128, 129, 160, 255, 256]
            .into_iter()
            .chain([33, 32, 31, 2, 1].map(|back| len.wrapping_sub(back)))
            .filter(|&p| p < len)
            .collect();
        places.sort_unstable();
        places.dedup();
        for offset in 0..32 {
            let hay = offset..offset + len;
            check(&backends, &buf[hay.clone()], b"x", &|| format!("absent, len {len}, offset {offset}"));
            for &p in &places {
                buf[offset + p] = b'x';
                check(&backends, &buf[hay.clone()], b"x.", &|| format!("x at {p}, len {len}, offset {offset}"));
                // A second needle further on: find and rfind must tell them apart.
                for &q in places.iter().filter(|&&q| q > p).take(3) {
                    buf[offset + q] = b'x';
                    check(&backends, &buf[hay.clone()], b"x", &|| format!("x at {p} and {q}, len {len}, offset {offset}"));
                    buf[offset + q] = b'.';
                }
                buf[offset + p] = b'.';
            }
        }
    }
}

#[test]
fn count_past_the_byte_accumulator_limit() {
    // A byte lane of the count accumulator holds 255 matches; these lengths
    // put 255 registers, and a bit more or less, through it.
    let backends = backends();
    for len in [255 * 32 - 1, 255 * 32, 255 * 32 + 1, 255 * 32 + 32, 2 * 255 * 32 + 33, 20_000] {
        let all = vec![7u8; len];
        let alternating: Vec<u8> = (0..len).map(|i| (i % 2) as u8 * 7).collect();
        for hay in [&all, &alternating] {
            for b in &backends {
                assert_eq!((b.count)(7, hay), scalar::count(7, hay), "{} len {len}", b.name);
            }
        }
        for b in &backends {
            assert_eq!((b.count)(7, &all), len, "{} len {len}", b.name);
        }
    }
}

/// xorshift64: small, deterministic, good enough to spread test inputs.
struct XorShift(u64);

impl XorShift {
    fn next(&mut self) -> u64 {
        self.0 ^= self.0 << 13;
        self.0 ^= self.0 >> 7;
        self.0 ^= self.0 << 17;
        self.0
    }

    fn below(&mut self, n: u64) -> usize {
        (self.next() % n) as usize
    }
}

#[test]
fn random_inputs_against_scalar() {
    let backends = backends();
    let mut rng = XorShift(0x9E37_79B9_7F4A_7C15);
    let buf_len = 4096 + 64;
    for round in 0..3000 {
        // Few symbols make matches dense; 256 makes them rare or absent.
        let symbols = [2u64, 5, 64, 256][round % 4];
        let mut buf: Vec<u8> = (0..buf_len).map(|_| rng.below(symbols) as u8).collect();
        let len = if round % 10 == 0 { rng.below(4096) } else { rng.below(400) };
        let offset = rng.below(64);
        if round % 7 == 0 {
            // Now and then a run with one needle placed near the end.
            let target = rng.below(256) as u8;
            buf.iter_mut().for_each(|b| *b = b.wrapping_add(1) | 0x80);
            if len > 0 {
                buf[offset + len - 1 - rng.below(len.min(40) as u64)] = target & 0x7f;
            }
        }
        let hay = &buf[offset..offset + len];
        let needles = [rng.below(symbols) as u8, rng.below(256) as u8, hay.first().copied().unwrap_or(0) & 0x7f];
        check(&backends, hay, &needles, &|| format!("round {round}, len {len}, offset {offset}, symbols {symbols}"));
    }
}
