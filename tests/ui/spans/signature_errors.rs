// Errors in a rewritten signature point at the user's tokens, once: the outer
// and the inner function share the signature's tokens, and rustc shows an
// error that is the same for both (suggestions included) a single time.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn unknown_parameter_type(x: Strin) {} //~ ERROR 34: cannot find type `Strin` in this scope

#[tfwrap::unsafe_target_feature("avx2")]
pub fn unknown_return_type() -> Strin { //~ ERROR 33: cannot find type `Strin` in this scope
    loop {}
}

#[tfwrap::unsafe_target_feature("avx2")]
pub fn unknown_bound<T>(t: T) where T: Nope {} //~ ERROR 40: cannot find trait `Nope` in this scope

// The fix rustc suggests names the function's generics, which follow the
// name: both names carry the user's span, so both suggestions are the same.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn missing_lifetime(x: &u8, y: &u8) -> &u8 { //~ ERROR 44: missing lifetime specifier
    x
}

#[tfwrap::unsafe_target_feature("avx2")]
pub fn missing_lifetime_generic<T>(x: &T, y: &T) -> &T { //~ ERROR 53: missing lifetime specifier
    x
}
