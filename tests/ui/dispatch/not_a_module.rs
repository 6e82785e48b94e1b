//@ check-expand
// #[tfwrap::dispatch] takes a module: any other item becomes "expected
// `mod`" at its keyword.
#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub fn function() {} //~ ERROR 5: expected `mod`

#[tfwrap::dispatch]
pub struct Point(u8); //~ ERROR 5: expected `mod`

#[tfwrap::dispatch]
impl Point {} //~ ERROR 1: expected `mod`

#[tfwrap::dispatch]
#[derive(Clone)]
enum Choice { //~ ERROR 1: expected `mod`
    A,
}
