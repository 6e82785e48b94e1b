//@ check-expand
// Block-level errors replace the whole block; a method's own error replaces
// only that method, and the methods beside it still compile.
pub struct Counter(u32);

pub trait Tally {
    fn tally(&self) -> u32;
}

#[tfwrap::unsafe_target_feature("avx2")]
unsafe impl Send for Counter {} //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
default unsafe impl<T> Tally for T { //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
    fn tally(&self) -> u32 {
        0
    }
}

pub struct Gauge(u32);

#[tfwrap::unsafe_target_feature("avx2")]
impl Tally for Gauge {
    default fn tally(&self) -> u32 { //~ ERROR 5: unsupported by #[unsafe_target_feature(...)]
        self.0
    }
}

#[tfwrap::unsafe_target_feature("avx2")]
impl Counter {
    pub fn get(&self) -> u32 {
        self.0
    }

    pub const fn zero() -> u32 { //~ ERROR 9: unsupported by #[unsafe_target_feature(...)]
        0
    }

    pub fn twice(mut self) -> Self {
        self.0 *= 2;
        self
    }
}

pub fn uses_the_methods_that_remain(c: Counter) -> u32 {
    c.twice().get()
}

// A trait impl's local trait and its impl repeat the self type inside the
// method, where a generic parameter of the method named like it would stand
// for it.
pub trait Conv {
    fn conv<T: Into<u32>>(&self, x: T) -> Option<u32> {
        x.into().checked_add(0)
    }
}

pub struct U(u32);

#[tfwrap::unsafe_target_feature("avx2")]
impl Conv for U {
    fn conv<U: Into<u32>>(&self, x: U) -> Option<u32> { //~ ERROR 13: unsupported by #[unsafe_target_feature(...)]: the generic parameter `U` shadows the `U` of the `impl` header, which the rewritten method names; rename it
        Some(self.0 + x.into())
    }
}

// An inherent impl's methods have sibling methods and no local trait: the
// same name is no concern there.
#[tfwrap::unsafe_target_feature("avx2")]
impl U {
    pub fn widen<U: Into<u32>>(&self, x: U) -> Option<Self> {
        Some(Self(self.0 + x.into()))
    }
}
