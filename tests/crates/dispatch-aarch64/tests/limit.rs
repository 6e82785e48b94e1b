//! `copies::limit`, alone in its test binary: it changes what every entry
//! point calls, which the tests beside it would see.
#![cfg(target_arch = "aarch64")]

use tfwrap_dispatch_aarch64::kernels;

#[test]
fn limit_moves_every_entry_point_to_the_copy_named_and_back() {
    let runnable: Vec<_> = kernels::copies::runnable().collect();
    let best = runnable[0];
    let values: Vec<u32> = (1..=40).collect();
    // From the weakest copy up: each limit takes effect at once.
    for level in runnable.iter().rev() {
        assert!(kernels::copies::limit(*level), "{} runs here", level.name);
        assert_eq!(kernels::copy(), level.features);
        assert_eq!(kernels::sum(&values), 820);
        // What runs is unchanged: the best copy stays the best.
        assert_eq!(kernels::copies::best().map(|l| l.name), Some(best.name));
        assert_eq!(kernels::copies::runnable().count(), runnable.len());
    }
    assert_eq!(kernels::copy(), best.features);
}
