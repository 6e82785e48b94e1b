//@ check-expand
// The argument of #[unsafe_target_feature] is exactly one string literal.
// Nothing at all is reported at the call site, which rustc shows as the whole
// attribute; any other fault at the offending token, and a group at its
// opening delimiter.
use tfwrap::unsafe_target_feature;

#[unsafe_target_feature] //~ ERROR 1: unexpected end of input, expected string literal
pub fn bare() {}

#[unsafe_target_feature()] //~ ERROR 1: unexpected end of input, expected string literal
pub fn empty_parentheses() {}

pub mod nested {
    #[tfwrap::unsafe_target_feature] //~ ERROR 5: unexpected end of input, expected string literal
    pub fn bare_in_module() {}
}

#[unsafe_target_feature(avx2)] //~ ERROR 25: expected string literal
pub fn identifier() {}

#[tfwrap::unsafe_target_feature(b"avx2")] //~ ERROR 33: expected string literal
pub fn byte_string() {}

#[tfwrap::unsafe_target_feature(c"avx2")] //~ ERROR 33: expected string literal
pub fn c_string() {}

#[tfwrap::unsafe_target_feature(2)] //~ ERROR 33: expected string literal
pub fn integer() {}

#[tfwrap::unsafe_target_feature(-1)] //~ ERROR 33: expected string literal
pub fn negative_integer() {}

#[tfwrap::unsafe_target_feature(["avx2"])] //~ ERROR 33: expected string literal
pub fn bracket_group() {}

#[tfwrap::unsafe_target_feature({ "avx2" })] //~ ERROR 33: expected string literal
pub fn brace_group() {}

#[tfwrap::unsafe_target_feature("avx2", "fma")] //~ ERROR 39: unexpected token
pub fn two_arguments() {}

#[tfwrap::unsafe_target_feature("avx2",)] //~ ERROR 39: unexpected token
pub fn trailing_comma() {}

#[tfwrap::unsafe_target_feature("avx2" fma)] //~ ERROR 40: unexpected token
pub fn literal_then_identifier() {}

#[tfwrap::unsafe_target_feature(r"avx2" ("fma"))] //~ ERROR 41: unexpected token
pub fn raw_literal_then_group() {}
