//@ check-expand
// #[tfwrap::dispatch] works only on a module that
// #[tfwrap::unsafe_target_feature_specialize(...)] copies, written below it:
// elsewhere the whole item becomes one error at the dispatch attribute.
#[tfwrap::dispatch] //~ ERROR 1: #[tfwrap::dispatch] needs #[tfwrap::unsafe_target_feature_specialize(...)] below it on the same module (above it, the specialise attribute hands it on to each copy)
pub mod without_specialize {
    pub fn f() {}
}

// Here the specialise attribute runs first and hands the dispatch attribute
// on to each copy, which has no specialise attribute of its own: one error
// per copy.
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
#[tfwrap::dispatch] //~ ERROR 1: #[tfwrap::dispatch] needs #[tfwrap::unsafe_target_feature_specialize(...)] below it on the same module (above it, the specialise attribute hands it on to each copy)
//~^ ERROR 1: #[tfwrap::dispatch] needs #[tfwrap::unsafe_target_feature_specialize(...)] below it on the same module (above it, the specialise attribute hands it on to each copy)
pub mod below_specialize {
    pub fn f() {}
}

// The copies come from the specialise attribute's arguments: none, too many
// or a malformed one is reported by the dispatch attribute, which reads them.
#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize()] //~ ERROR 1: #[tfwrap::dispatch] needs one copy at least
pub mod no_copies {
    pub fn f() {}
}

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize(
    "sse2", "sse3", "ssse3", "sse4.1", "sse4.2", "popcnt", "avx", "avx2", "fma", "bmi1",
    "bmi2", "lzcnt", "f16c", "avx512f", "avx512bw", "avx512vl" //~ ERROR 53: #[tfwrap::dispatch] chooses among 15 copies at most
)]
pub mod sixteen_copies {
    pub fn f() {}
}

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", avx2)] //~ ERROR 52: expected string literal
pub mod identifier_argument {
    pub fn f() {}
}

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx512-f")] //~ ERROR 52: `invalid_copy_name_avx512-f` is not a valid module name: feature strings used by unsafe_target_feature_specialize may hold only identifier characters, commas and spaces
pub mod invalid_copy_name {
    pub fn f() {}
}
