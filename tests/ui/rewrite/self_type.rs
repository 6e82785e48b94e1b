//@ check-expand
// `Self` in the signature of a function rewritten on its own names nothing in
// the inner function, an item of its own (rustc would say E0401 and ask for a
// different signature). It is rejected at the first `Self` of the signature,
// with the hint to put the attribute on the `impl`, after the qualifier and
// parameter checks.
pub struct Counter(u32);

impl Counter {
    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn new() -> Self { //~ ERROR 21: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`
        Counter(0)
    }

    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn sum(counters: &[(u8, Self)]) -> u32 { //~ ERROR 33: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`
        counters.iter().map(|c| c.1 .0).sum()
    }

    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn convert<T: Into<Self>>(value: T) -> u32 { //~ ERROR 28: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`
        value.into().0
    }

    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn sized() -> u32
    where
        Self: Sized, //~ ERROR 9: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`
    {
        0
    }

    // Earlier checks keep their place: a receiver, a typed receiver, a
    // qualifier.
    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn get(&self) -> Self { //~ ERROR 16: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`
        Counter(self.0)
    }

    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn boxed(self: Box<Self>) -> Self { //~ ERROR 22: unsupported by #[unsafe_target_feature(...)]
        *self
    }

    #[tfwrap::unsafe_target_feature("avx2")]
    pub const fn zero() -> Self { //~ ERROR 9: unsupported by #[unsafe_target_feature(...)]
        Counter(0)
    }
}
