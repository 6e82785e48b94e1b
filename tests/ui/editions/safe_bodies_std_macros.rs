//@ edition: 2015 2021 2024
// A trait impl's method body is checked by `forbid(unsafe_op_in_unsafe_fn)`
// in the inner `unsafe fn`, and a raw-pointer read (or a union field read) handed to a
// std macro that borrows its arguments is an error there too: the usual
// toolchain reports it at the user's `*`. (rustc 1.63 reports such a read at
// the macro's borrow, inside std's macro, and so not at all: this file
// compiles there. See the README's safety contract.)
#![deny(warnings)]

use std::fmt::Write;

pub struct Buffer(*const u8, *mut u8);

pub union Bits {
    pub byte: u8,
    pub signed: i8,
}

pub trait Show {
    fn show(&self);
    fn show_err(&self);
    fn render(&self) -> String;
    fn render_args(&self) -> String;
    fn render_into(&self, out: &mut String);
    fn same(&self, other: *const (u8,));
    fn fail(&self) -> u8;
    fn bits(&self, bits: Bits);
    fn checked(&self, bits: Bits) -> String;
}

#[tfwrap::unsafe_target_feature("avx2")]
impl Show for Buffer {
    fn show(&self) {
        println!("{}", *self.0); //~ ERROR 24: dereference of raw pointer is unsafe and requires unsafe block
    }

    fn show_err(&self) {
        eprint!("{}", *self.0); //~ ERROR 23: dereference of raw pointer is unsafe and requires unsafe block
    }

    fn render(&self) -> String {
        format!("{}", *self.0) //~ ERROR 23: dereference of raw pointer is unsafe and requires unsafe block
    }

    fn render_args(&self) -> String {
        let mut out = String::new();
        let _ = std::fmt::write(&mut out, format_args!("{}", *self.0)); //~ ERROR 62: dereference of raw pointer is unsafe and requires unsafe block
        out
    }

    fn render_into(&self, out: &mut String) {
        let _ = write!(out, "{}", *self.0); //~ ERROR 35: dereference of raw pointer is unsafe and requires unsafe block
    }

    fn same(&self, other: *const (u8,)) {
        assert_eq!(*self.0, (*other).0); //~ ERROR 20: dereference of raw pointer is unsafe and requires unsafe block
        //~^ ERROR 29: dereference of raw pointer is unsafe and requires unsafe block
    }

    fn fail(&self) -> u8 {
        panic!("{}", *self.0) //~ ERROR 22: dereference of raw pointer is unsafe and requires unsafe block
    }

    fn bits(&self, bits: Bits) {
        println!("{}", bits.byte); //~ ERROR 24: access to union field is unsafe and requires unsafe block
    }

    fn checked(&self, bits: Bits) -> String {
        // SAFETY: the caller passes valid pointers and a union holding a byte.
        unsafe { format!("{} {}", *self.0, bits.byte) }
    }
}

pub trait Describe {
    fn describe(&self) -> String;
}

#[tfwrap::unsafe_target_feature("avx2")]
impl Describe for Buffer {
    fn describe(&self) -> String {
        format!("{:?}", *self.1) //~ ERROR 25: dereference of raw pointer is unsafe and requires unsafe block
    }
}
