// A malformed argument is reported at the offending token itself.
#[tfwrap::unsafe_target_feature(avx2)] //~ ERROR 33: expected string literal
pub fn identifier(x: u32) -> u32 {
    x
}

#[tfwrap::unsafe_target_feature(b"avx2")] //~ ERROR 33: expected string literal
pub fn byte_string() {}

#[tfwrap::unsafe_target_feature("avx2", "fma")] //~ ERROR 39: unexpected token
pub fn two_strings() {}

#[tfwrap::unsafe_target_feature(("avx2"))] //~ ERROR 33: expected string literal
pub fn parenthesised() {}
