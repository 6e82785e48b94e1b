//@ edition: 2015 2021
// The body of a safe function or inherent method is a safe function's body:
// the inner function, or the sibling method, is a safe `#[target_feature]`
// function, so an unsafe operation is a hard error (E0133) that no lint
// level in the body switches off, and with an `unsafe` block there is
// nothing to warn. (Edition 2024 words the same error "requires unsafe
// block".)
#![deny(warnings)]

#[tfwrap::unsafe_target_feature("avx2")]
pub fn read(p: *const u8) -> u8 {
    *p //~ ERROR 5: dereference of raw pointer is unsafe and requires unsafe function or block
}

#[tfwrap::unsafe_target_feature("avx2")]
pub fn read_allowed(p: *const u8) -> u8 {
    #[allow(unsafe_op_in_unsafe_fn)]
    let v = *p; //~ ERROR 13: dereference of raw pointer is unsafe and requires unsafe function or block
    v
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
        *self.0 //~ ERROR 9: dereference of raw pointer is unsafe and requires unsafe function or block
    }

    #[allow(unsafe_op_in_unsafe_fn)]
    pub fn first_allowed(&self) -> u8 {
        #[allow(unsafe_op_in_unsafe_fn)]
        let v = *self.0; //~ ERROR 17: dereference of raw pointer is unsafe and requires unsafe function or block
        v
    }

    pub fn first_checked(&self) -> u8 {
        // SAFETY: as above.
        unsafe { *self.0 }
    }
}
