//@ check-expand
// A rewritten function keeps doc comments, cfg, allow, deny, test and
// rustfmt::skip on the outer function and turns inline or inline(always)
// into the inner function's inline. Every other attribute is rejected at its
// `#`, and the first one that is not kept is the one reported.
#[tfwrap::unsafe_target_feature("avx2")]
#[inline(never)] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub fn never() {}

#[tfwrap::unsafe_target_feature("avx2")]
#[inline(always, )] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub fn always_with_comma() {}

#[tfwrap::unsafe_target_feature("avx2")]
#[inline(Always)] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub fn always_capitalised() {}

#[tfwrap::unsafe_target_feature("avx2")]
#[doc(hidden)] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub fn hidden() {}

#[tfwrap::unsafe_target_feature("avx2")]
#[warn(unused)] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub fn warned() {}

#[tfwrap::unsafe_target_feature("avx2")]
#[must_use] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub fn must_use() -> u8 {
    0
}

#[tfwrap::unsafe_target_feature("avx2")]
#[cold] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub fn cold() {}

#[tfwrap::unsafe_target_feature("avx2")]
#[deprecated = "use another"] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub fn deprecated() {}

#[tfwrap::unsafe_target_feature("avx2")]
#[test(x)] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub fn test_with_argument() {}

// rustc applies cfg_attr before the macro runs, so the macro sees what a true
// predicate leaves in the same place; tfwrap-expand sees the cfg_attr itself.
// Either way the error is at this `#`.
#[tfwrap::unsafe_target_feature("avx2")]
#[cfg_attr(all(), must_use)] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub fn cfg_attr() -> u8 {
    0
}

// A second attribute of ours is not expanded again.
#[tfwrap::unsafe_target_feature("avx2")]
#[tfwrap::unsafe_target_feature("fma")] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub fn twice() {}

// Inner attributes at the top of the body are routed like outer ones.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn inner_warn() {
    #![warn(unused)] //~ ERROR 5: unsupported by #[unsafe_target_feature(...)]
}

// Kept attributes before a rejected one do not hide it; the first rejected
// one is reported.
#[tfwrap::unsafe_target_feature("avx2")]
/// Documented.
#[allow(unused)]
#[deny(unsafe_code)]
#[cfg(all())]
#[rustfmt::skip]
#[inline]
#[must_use] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
#[cold]
pub fn first_rejected() -> u8 {
    0
}
