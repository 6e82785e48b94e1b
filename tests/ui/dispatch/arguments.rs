//@ check-expand
// The arguments of #[tfwrap::dispatch]: `fallback = path` and `static`, each
// at most once, separated by commas. Each fault replaces the whole module
// with one error at the offending token.
#[tfwrap::dispatch(fast)] //~ ERROR 20: expected `fallback = path` or `static`
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod unknown {
    pub fn f() {}
}

#[tfwrap::dispatch(Static)] //~ ERROR 20: expected `fallback = path` or `static`
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod keyword_is_case_sensitive {
    pub fn f() {}
}

#[tfwrap::dispatch(static, static)] //~ ERROR 28: `static` is given twice
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod static_twice {
    pub fn f() {}
}

#[tfwrap::dispatch(fallback = crate::scalar, static, fallback = crate::scalar)] //~ ERROR 54: `fallback` is given twice
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod fallback_twice {
    pub fn f() {}
}

#[tfwrap::dispatch(fallback crate::scalar)] //~ ERROR 29: expected `=`
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod fallback_without_equals {
    pub fn f() {}
}

#[tfwrap::dispatch(fallback =)] //~ ERROR 1: expected a path after `fallback =`
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod fallback_without_path {
    pub fn f() {}
}

#[tfwrap::dispatch(static fallback = crate::scalar)] //~ ERROR 27: expected `,`
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod missing_comma {
    pub fn f() {}
}

// A fallback serves where no copy runs, so it may not be one of the copies:
// the error is at the path's last segment, however the path reaches it.
#[tfwrap::dispatch(fallback = super::copy_sse2)] //~ ERROR 38: the fallback `copy_sse2` is a copy, which would run unchecked on a CPU without its features
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod copy {
    pub fn f() {}
}

#[tfwrap::dispatch(static, fallback = crate::through_crate_avx2)] //~ ERROR 46: the fallback `through_crate_avx2` is a copy, which would run unchecked on a CPU without its features
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod through_crate {
    pub fn f() {}
}

#[tfwrap::dispatch(fallback = dotted_sse4_1)] //~ ERROR 31: the fallback `dotted_sse4_1` is a copy, which would run unchecked on a CPU without its features
#[tfwrap::unsafe_target_feature_specialize("sse4.1")]
pub mod dotted {
    pub fn f() {}
}

pub mod scalar {
    pub fn f() {}
}
