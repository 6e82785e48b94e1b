//@ check-expand
// The accepted side of every rejection next door: these compile, and
// tfwrap-expand reports no error for them either.
#![deny(warnings)]

// Argument: a plain or raw string, whatever it names.
#[tfwrap::unsafe_target_feature(r"avx2")]
pub fn raw_feature_string() {}

#[tfwrap::unsafe_target_feature("avx2,fma")]
pub fn two_features() {}

// Parameters: plain names with ref, mut or a binding, and wildcards.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn patterns(ref a: u8, mut b: u8, c @ _: u8, _: u8, _: u16) -> u8 {
    b += 1;
    *a + b + c
}

// Attributes that are kept on the outer function or turned into the inner
// function's inline, in any order and with inner ones in the body.
#[tfwrap::unsafe_target_feature("avx2")]
/// Documented.
#[doc = "Documented again."]
#[allow(clippy::all)]
#[deny(unsafe_code)]
#[cfg(all())]
#[rustfmt::skip]
#[inline]
#[inline(always)]
#[inline[always]]
pub fn kept_attributes(x: u32) -> u32 {
    #![allow(unused_variables)]
    let unused = 1;
    x
}

// A function that is already unsafe only gets the feature, whatever else it
// carries.
#[tfwrap::unsafe_target_feature("avx2")]
#[must_use]
pub unsafe extern "C" fn already_unsafe(x: u8) -> u8 {
    x
}

#[tfwrap::unsafe_target_feature("avx2")]
pub const unsafe fn const_unsafe((a, b): (u8, u8), &x: &u8) -> u8 {
    a + b + x
}

// A raw identifier as the name, and generics in all three kinds.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn r#try<'a, T: Copy + Default, const N: usize>(values: &'a [T; N]) -> T
where
    T: 'a,
{
    values.first().copied().unwrap_or_default()
}

// A method on its own, without a receiver.
pub struct Counter(pub u32);

impl Counter {
    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn start() -> Counter {
        Counter(0)
    }
}

// `Self` in the body's own impl block belongs to that block.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn body_with_impl() -> u8 {
    struct Local(u8);
    impl Local {
        fn make() -> Self {
            Local(1)
        }
    }
    Local::make().0
}
