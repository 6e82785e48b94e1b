//@ check-expand
// Only a module can be specialised; any other item becomes "expected `mod`"
// at its keyword.
#[tfwrap::unsafe_target_feature_specialize("avx2")]
pub fn function() {} //~ ERROR 5: expected `mod`

#[tfwrap::unsafe_target_feature_specialize("avx2")]
pub struct Point(u8); //~ ERROR 5: expected `mod`

#[tfwrap::unsafe_target_feature_specialize("avx2")]
impl Point {} //~ ERROR 1: expected `mod`

#[tfwrap::unsafe_target_feature_specialize("avx2")]
#[derive(Clone)]
enum Choice { A } //~ ERROR 1: expected `mod`
