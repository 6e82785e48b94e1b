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
