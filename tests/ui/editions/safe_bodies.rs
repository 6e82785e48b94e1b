//@ edition: 2015 2021 2024
// The body of a safe function keeps the checks of a safe function after the
// rewrite moved it into an `unsafe fn`: an unsafe operation needs its own
// `unsafe` block, in every edition, and with one there is nothing to warn.
#![deny(warnings)]

#[tfwrap::unsafe_target_feature("avx2")]
pub fn read(p: *const u8) -> u8 {
    *p //~ ERROR 5: dereference of raw pointer is unsafe and requires unsafe block
}

#[tfwrap::unsafe_target_feature("avx2")]
pub fn read_checked(p: *const u8) -> u8 {
    // SAFETY: the caller passes a valid pointer.
    unsafe { *p }
}

pub struct Buffer(*const u8);

#[tfwrap::unsafe_target_feature("avx2")]
impl Buffer {
    pub fn first(&self) -> u8 {
        *self.0 //~ ERROR 9: dereference of raw pointer is unsafe and requires unsafe block
    }

    pub fn first_checked(&self) -> u8 {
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
