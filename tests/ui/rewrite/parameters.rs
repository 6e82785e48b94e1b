//@ check-expand
// Each parameter of a rewritten function must be a plain name or `_`,
// without attributes: the outer function passes it on by name. Any other
// pattern is rejected at its first token, a parameter attribute at its `#`.
pub struct Pair {
    pub a: u8,
    pub b: u8,
}
pub struct Wrapper(pub u8);

#[tfwrap::unsafe_target_feature("avx2")]
fn tuple((a, b): (u8, u8)) -> u8 { //~ ERROR 10: unsupported by #[unsafe_target_feature(...)]
    a + b
}

#[tfwrap::unsafe_target_feature("avx2")]
fn reference(&x: &u8) -> u8 { //~ ERROR 14: unsupported by #[unsafe_target_feature(...)]
    x
}

#[tfwrap::unsafe_target_feature("avx2")]
fn mut_reference(&mut x: &mut u8) -> u8 { //~ ERROR 18: unsupported by #[unsafe_target_feature(...)]
    x
}

#[tfwrap::unsafe_target_feature("avx2")]
fn struct_pattern(Pair { a, b }: Pair) -> u8 { //~ ERROR 19: unsupported by #[unsafe_target_feature(...)]
    a + b
}

#[tfwrap::unsafe_target_feature("avx2")]
fn tuple_struct(Wrapper(x): Wrapper) -> u8 { //~ ERROR 17: unsupported by #[unsafe_target_feature(...)]
    x
}

#[tfwrap::unsafe_target_feature("avx2")]
fn slice([first, ..]: [u8; 4]) -> u8 { //~ ERROR 10: unsupported by #[unsafe_target_feature(...)]
    first
}

#[tfwrap::unsafe_target_feature("avx2")]
fn literal(0: u8) {} //~ ERROR 12: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
fn range(0..=9: u8) {} //~ ERROR 10: unsupported by #[unsafe_target_feature(...)]

// Accepted patterns before a rejected one do not hide it.
#[tfwrap::unsafe_target_feature("avx2")]
fn after_accepted(ref a: u8, mut b: u8, c @ _: u8, _: u8, (d, e): (u8, u8)) {} //~ ERROR 59: unsupported by #[unsafe_target_feature(...)]

// Parameter attributes, whatever they are.
#[tfwrap::unsafe_target_feature("avx2")]
fn allowed(#[allow(unused)] x: u8) {} //~ ERROR 12: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
fn configured(x: u8, #[cfg(any())] y: u8) {} //~ ERROR 22: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
fn attributed_tuple(#[allow(unused)] (a, b): (u8, u8)) {} //~ ERROR 21: unsupported by #[unsafe_target_feature(...)]

// A bad parameter is reported, not the bad attribute on the function; the
// first bad parameter, not a later one.
#[tfwrap::unsafe_target_feature("avx2")]
#[must_use]
fn bad_both((a, b): (u8, u8)) -> u8 { //~ ERROR 13: unsupported by #[unsafe_target_feature(...)]
    a + b
}

#[tfwrap::unsafe_target_feature("avx2")]
#[inline(never)]
fn receiver_and_attribute(&self) {} //~ ERROR 27: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`

#[tfwrap::unsafe_target_feature("avx2")]
fn two_bad(&x: &u8, (a, b): (u8, u8)) {} //~ ERROR 12: unsupported by #[unsafe_target_feature(...)]
