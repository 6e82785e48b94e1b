// No argument at all: the error is reported at the attribute, which is the
// macro's call site, and the function disappears.
#[tfwrap::unsafe_target_feature] //~ ERROR 1: unexpected end of input, expected string literal
pub fn no_parentheses(x: u32) -> u32 {
    x
}

pub mod empty_parentheses {
    #[tfwrap::unsafe_target_feature()]
    //~^ ERROR 5: unexpected end of input, expected string literal
    pub fn f() {}
}
