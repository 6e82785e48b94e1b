//@ edition: 2015 2018 2021
//@ check-expand
// The compile errors of the macros show their own message at the user's
// token in every edition. The error form starts with `::core`, and in 2015 a
// leading `::` at a user's token means the crate root, which has no `core`:
// that `::` resolves at the call site while pointing at the error.
#[tfwrap::unsafe_target_feature(avx2)] //~ ERROR 33: expected string literal
pub fn identifier(x: u32) -> u32 {
    x
}

#[tfwrap::unsafe_target_feature] //~ ERROR 1: unexpected end of input, expected string literal
pub fn no_arguments() {}

#[tfwrap::unsafe_target_feature("avx2")]
pub const fn constant() -> u32 { //~ ERROR 5: unsupported by #[unsafe_target_feature(...)]
    1
}

