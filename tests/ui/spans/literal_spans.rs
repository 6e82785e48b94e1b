// A literal the macros put back keeps the user's span, so rustc's
// `overflowing_literals` (an error by default) lands on the literal itself.
// Most of these literals are re-emitted one by one: the signature is written
// out again for the outer and the inner function, a body that loses its
// inner attributes is rebuilt, and so are the items of an `impl` block, of a
// module and of a specialised copy. A literal that came back without its
// span would be the macro's own, and rustc reports no lint inside a macro:
// the error would be gone. The bodies copied whole are here as well.
pub struct Bits<const N: u8>;

#[tfwrap::unsafe_target_feature("avx2")]
pub fn in_return_type() -> Bits<300> { //~ ERROR 33: literal out of range for `u8`
    loop {}
}

#[tfwrap::unsafe_target_feature("avx2")]
pub fn in_parameter(x: Bits<301>) { //~ ERROR 29: literal out of range for `u8`
    let _ = x;
}

#[tfwrap::unsafe_target_feature("avx2")]
pub fn in_wildcard_parameter(_: Bits<302>) {} //~ ERROR 38: literal out of range for `u8`

#[tfwrap::unsafe_target_feature("avx2")]
pub fn in_bound<T: From<Bits<303>>>(t: T) -> T { //~ ERROR 30: literal out of range for `u8`
    t
}

#[tfwrap::unsafe_target_feature("avx2")]
pub fn in_where_clause<T>(t: T) -> T where T: From<Bits<304>> { //~ ERROR 57: literal out of range for `u8`
    t
}

#[tfwrap::unsafe_target_feature("avx2")]
pub fn in_body_after_inner_attribute() -> u8 {
    #![allow(clippy::all)]
    let x: u8 = 305; //~ ERROR 17: literal out of range for `u8`
    x
}

#[tfwrap::unsafe_target_feature("avx2")]
pub fn in_body() -> u8 {
    let x: u8 = 306; //~ ERROR 17: literal out of range for `u8`
    x
}

pub struct S;

#[tfwrap::unsafe_target_feature("avx2")]
impl S {
    pub const K: u8 = 307; //~ ERROR 23: literal out of range for `u8`
    pub fn method(&self, x: Bits<308>) -> u8 { //~ ERROR 34: literal out of range for `u8`
        let _ = x;
        let y: u8 = 309; //~ ERROR 21: literal out of range for `u8`
        y
    }
}

#[tfwrap::unsafe_target_feature("avx2")]
pub mod module {
    pub const C: u8 = 310; //~ ERROR 23: literal out of range for `u8`
    pub fn in_module() -> super::Bits<311> { //~ ERROR 39: literal out of range for `u8`
        loop {}
    }
}

#[tfwrap::unsafe_target_feature_specialize("sse2")]
pub mod copies {
    #[for_target_feature("sse2")]
    pub const MARKED: u8 = 312; //~ ERROR 28: literal out of range for `u8`
    pub fn in_copy() -> super::Bits<313> { //~ ERROR 37: literal out of range for `u8`
        loop {}
    }
}
