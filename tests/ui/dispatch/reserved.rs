//@ check-expand
// The module of entry points holds the table module `copies`: an entry point
// or a `use` item it repeats cannot take that name there.
#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod function {
    pub fn copies() {} //~ ERROR 12: `copies` is the name of the table module #[tfwrap::dispatch] adds to the entry points: rename this function
}

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod import {
    pub use core::cmp as copies; //~ ERROR 26: `copies` is the name of the table module #[tfwrap::dispatch] adds to the entry points: import it under another name
    pub fn f() {}
}
