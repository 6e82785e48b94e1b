//@ check-expand
// A receiver is accepted only in a method of an impl block that carries the
// attribute. On a free function, or on a single method inside an impl block,
// it is rejected at its first token with a hint to move the attribute.
#[tfwrap::unsafe_target_feature("avx2")]
fn by_ref(&self) {} //~ ERROR 11: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`

#[tfwrap::unsafe_target_feature("avx2")]
fn by_value(self) {} //~ ERROR 13: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`

#[tfwrap::unsafe_target_feature("avx2")]
fn by_mut_value(mut self) {} //~ ERROR 17: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`

#[tfwrap::unsafe_target_feature("avx2")]
fn by_lifetime_ref<'a>(&'a mut self, x: u8) {} //~ ERROR 24: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`

pub struct Counter(u32);

impl Counter {
    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn get(&self) -> u32 { //~ ERROR 16: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`
        self.0
    }

    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn bump(&mut self, by: u32) { //~ ERROR 17: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`
        self.0 += by;
    }

    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn into_inner(mut self) -> u32 { //~ ERROR 23: unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`
        self.0 += 1;
        self.0
    }

    // An explicit receiver type is rejected at its colon, and receiver
    // attributes at their `#`, before the missing impl context is noticed.
    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn boxed(self: Box<Self>) -> u32 { //~ ERROR 22: unsupported by #[unsafe_target_feature(...)]
        self.0
    }

    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn attributed(#[allow(unused)] &self) {} //~ ERROR 23: unsupported by #[unsafe_target_feature(...)]

    // Without a receiver, a method on its own is an ordinary function.
    #[tfwrap::unsafe_target_feature("avx2")]
    pub fn zero() -> u32 {
        0
    }
}

#[tfwrap::unsafe_target_feature("avx2")]
fn typed_receiver(self: Box<Self>) {} //~ ERROR 23: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
fn attributed_receiver(#[allow(unused)] self: &Self) {} //~ ERROR 24: unsupported by #[unsafe_target_feature(...)]
