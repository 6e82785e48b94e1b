//@ check-expand
// A safe function that is const, async, has an ABI or is variadic cannot be
// rewritten. The checks run in that order and the first one present is
// reported, at its keyword; a variadic parameter at its first token. They
// come before any parameter or attribute check.
#[tfwrap::unsafe_target_feature("avx2")]
pub const fn constant() -> u32 { //~ ERROR 5: unsupported by #[unsafe_target_feature(...)]
    1
}

#[tfwrap::unsafe_target_feature("avx2")]
pub async fn later() {} //~ ERROR 5: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
extern "C" fn c_abi() {} //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
pub extern fn default_abi() {} //~ ERROR 5: unsupported by #[unsafe_target_feature(...)]

// Several at once: the first in the order const, async, ABI wins.
#[tfwrap::unsafe_target_feature("avx2")]
const async fn const_async() {} //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
const extern "C" fn const_extern() {} //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
async extern "C" fn async_extern() {} //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
pub const fn const_variadic(x: u8, ...) {} //~ ERROR 5: unsupported by #[unsafe_target_feature(...)]

// A variadic parameter, at its attribute, its name or its first dot.
#[tfwrap::unsafe_target_feature("avx2")]
fn variadic(x: u8, ...) {} //~ ERROR 20: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
fn named_variadic(x: u8, rest: ...) {} //~ ERROR 26: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
fn wildcard_variadic(_: ...) {} //~ ERROR 22: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
fn attributed_variadic(x: u8, #[allow(unused)] rest: ...) {} //~ ERROR 31: unsupported by #[unsafe_target_feature(...)]

// The qualifiers come before the parameters and the attributes.
#[tfwrap::unsafe_target_feature("avx2")]
#[must_use]
async fn async_with_bad_parts(&self, (a, b): (u8, u8)) -> u8 { //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
    a + b
}
