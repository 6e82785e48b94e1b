//@ edition: 2015 2021 2024
// The body of a trait impl's method keeps the checks of a safe function
// after the rewrite moved it into an `unsafe fn` of a local trait under
// `forbid(unsafe_op_in_unsafe_fn)`: an unsafe operation needs its own
// `unsafe` block, in every edition, an `allow` in the body cannot switch the
// check off, and with a block there is nothing to warn. (Free functions and
// inherent methods: safe_fn_bodies.rs.)
#![deny(warnings)]

pub trait First {
    fn first(&self) -> u8;
    fn first_allowed(&self) -> u8;
    fn first_checked(&self) -> u8;
}

pub struct Other(*const u8);

#[tfwrap::unsafe_target_feature("avx2")]
impl First for Other {
    fn first(&self) -> u8 {
        *self.0 //~ ERROR 9: dereference of raw pointer is unsafe and requires unsafe block
    }

    fn first_allowed(&self) -> u8 {
        #[allow(unsafe_op_in_unsafe_fn)] //~ ERROR 17: allow(unsafe_op_in_unsafe_fn) incompatible with previous forbid
        let v = *self.0;
        v
    }

    fn first_checked(&self) -> u8 {
        // SAFETY: as above.
        unsafe { *self.0 }
    }
}

// An `unsafe fn` is only marked: its body is checked as the edition checks
// an `unsafe fn`.
#[tfwrap::unsafe_target_feature("avx2")]
#[allow(unsafe_op_in_unsafe_fn)]
pub unsafe fn read_unchecked(p: *const u8) -> u8 {
    *p
}
