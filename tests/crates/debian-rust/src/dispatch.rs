//! `#[tfwrap::dispatch]` under rustc 1.63: entry points over an SSE2 and an
//! AVX2 copy, the copies' table and per-copy tests. Every intrinsic call
//! sits in an `unsafe` block, as rustc before 1.87 requires; the crate
//! forbids `unsafe_op_in_unsafe_fn`, which the older output forms (an
//! `unsafe fn` under `forbid`) must live with.

/// The entry points `dispatched::sum`, `dispatched::name` and
/// `dispatched::count` call the best of `dispatched_sse2` and
/// `dispatched_avx2` this CPU runs.
#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod dispatched {
    use std::arch::x86_64::*;

    #[for_target_feature("sse2")]
    pub const NAME: &str = "sse2";
    #[for_target_feature("avx2")]
    pub const NAME: &str = "avx2";

    /// `i32` lanes in one register.
    #[for_target_feature("sse2")]
    pub const LANES: usize = 4;
    #[for_target_feature("avx2")]
    pub const LANES: usize = 8;

    /// Wrapping sum, one register at a time.
    #[for_target_feature("sse2")]
    pub fn sum(xs: &[i32]) -> i32 {
        let chunks = xs.chunks_exact(LANES);
        let tail = wrapping_sum(chunks.remainder());
        let mut lanes = [0i32; LANES];
        // SAFETY: each chunk and `lanes` hold one register's worth; the
        // loads and the store are unaligned; SSE2 is enabled here.
        unsafe {
            let mut acc = _mm_setzero_si128();
            for chunk in chunks {
                acc = _mm_add_epi32(acc, _mm_loadu_si128(chunk.as_ptr() as *const __m128i));
            }
            _mm_storeu_si128(lanes.as_mut_ptr() as *mut __m128i, acc);
        }
        wrapping_sum(&lanes).wrapping_add(tail)
    }

    #[for_target_feature("avx2")]
    pub fn sum(xs: &[i32]) -> i32 {
        let chunks = xs.chunks_exact(LANES);
        let tail = wrapping_sum(chunks.remainder());
        let mut lanes = [0i32; LANES];
        // SAFETY: as above, with AVX2 enabled here.
        unsafe {
            let mut acc = _mm256_setzero_si256();
            for chunk in chunks {
                acc = _mm256_add_epi32(acc, _mm256_loadu_si256(chunk.as_ptr() as *const __m256i));
            }
            _mm256_storeu_si256(lanes.as_mut_ptr() as *mut __m256i, acc);
        }
        wrapping_sum(&lanes).wrapping_add(tail)
    }

    /// Private: compiled into each copy, no entry point.
    fn wrapping_sum(xs: &[i32]) -> i32 {
        xs.iter().fold(0, |s: i32, &x| s.wrapping_add(x))
    }

    /// The copy's feature string, so that callers can tell which copy an
    /// entry point called.
    pub fn name() -> &'static str {
        NAME
    }

    /// Generic: an entry point, but no pointer in the table.
    pub fn count<T: PartialEq>(xs: &[T], x: &T) -> usize {
        xs.iter().filter(|&y| y == x).count()
    }

    #[cfg(test)]
    mod tests {
        use super::*;

        /// Run once per copy: `dispatched::tests::sum_wraps_like_scalar::sse2`
        /// and `::avx2`, skipped on a CPU without the copy's features.
        #[test]
        fn sum_wraps_like_scalar() {
            let xs: Vec<i32> = (0..4 * LANES as i32 + 3).map(|i| i.wrapping_mul(0x7654_3211) ^ i).collect();
            for n in 0..=xs.len() {
                let reference = xs[..n].iter().fold(0i32, |s, &x| s.wrapping_add(x));
                assert_eq!(sum(&xs[..n]), reference, "{} n = {}", NAME, n);
            }
            assert_eq!(sum(&[i32::MAX; 9]), i32::MAX.wrapping_mul(9), "{}", NAME);
        }

        /// A `should_panic` test is one too: each copy's run must panic.
        #[test]
        #[should_panic(expected = "a copy's own panic")]
        fn panics_in_every_copy() {
            assert_eq!(name(), NAME);
            panic!("a copy's own panic: {}", NAME);
        }
    }
}
