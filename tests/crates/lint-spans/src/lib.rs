//! Lints about a whole function land on the user's function, once, as they
//! do without the attribute. `tests/scripts/cargo_lint_spans.sh` builds this
//! crate with rustc and with clippy (`-W clippy::pedantic`) and expects
//! exactly the diagnostics named by the `//~` comment at the end of a line,
//! on that line, each as many times as it is named; and the same diagnostics
//! as the file without the attributes, but for a `?lint` in that comment,
//! which the README lists as differing.
#![warn(missing_docs)]

#[tfwrap::unsafe_target_feature("avx2")]
pub fn undocumented() {} //~ missing_docs

#[tfwrap::unsafe_target_feature("avx2")]
fn never_called() {} //~ dead_code

/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn could_be_must_use(value: u32) -> u32 { //~ clippy::must_use_candidate
    value.wrapping_add(1)
}

/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
#[allow(clippy::must_use_candidate)]
pub fn fallible(value: u32) -> Result<u32, String> { //~ clippy::missing_errors_doc
    if value == 0 { Err(String::new()) } else { Ok(value) }
}

/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn many_flags(one: bool, two: bool, three: bool, four: bool) { //~ clippy::fn_params_excessive_bools
    let _ = (one, two, three, four);
}

// The inner function has the same parameters, and clippy counts them
// whatever the spans: it carries an `allow` of the lint.
/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn many_arguments( //~ clippy::too_many_arguments
    one: u8, two: u8, three: u8, four: u8, five: u8, six: u8, seven: u8, eight: u8,
) {
    let _ = (one, two, three, four, five, six, seven, eight);
}

// FIXME: the inner function's name keeps the user's span (so that errors in
// the signature show once) and `_impl_Camel` is no snake case either.
/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn Camel() {} //~ non_snake_case non_snake_case ?non_snake_case

// Names starting with `_`, as helpers named after intrinsics often are: the
// inner function leaves the underscores out (`_impl__splat` would be no snake
// case).
/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn _mm256_splat_helper() {}

/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn __raw() {}

// FIXME: the panic is in the inner function's body, which clippy does not
// search for the outer one, so `missing_panics_doc` is not reported.
/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
#[allow(clippy::must_use_candidate)]
pub fn may_panic(value: Option<u32>) -> u32 { //~ ?clippy::missing_panics_doc
    value.unwrap()
}

// FIXME: the wrapped return is the inner function's, so the lint is about
// macro output and lands on the attribute.
#[tfwrap::unsafe_target_feature("avx2")] //~ clippy::unnecessary_wraps ?clippy::unnecessary_wraps
fn always_some(value: u32) -> Option<u32> { //~ ?clippy::unnecessary_wraps
    Some(value)
}

/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn uses_always_some() {
    let _ = always_some(1);
}

// FIXME: both signatures hold the user's parameter types, so a lint about a
// parameter type is reported for each.
/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn complex(_: Vec<Vec<Box<(u32, u32, u32, u32)>>>) {} //~ clippy::type_complexity clippy::type_complexity ?clippy::type_complexity

// Lints inside the body stay on the user's tokens.
/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn body_lints(unused: u32) { //~ unused_variables
    let values = [1, 2];
    let _ = values.len() == 0; //~ clippy::len_zero
}

// Parameters the body leaves unused: the outer function passes them on, but
// that use is the macro's, so no lint about using an underscore binding
// fires; the user's own use of one is still reported.
/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn ignores(_unused: u32, _: u8) {}

/// Documented.
#[tfwrap::unsafe_target_feature("avx2")]
#[allow(clippy::must_use_candidate)]
pub fn uses_underscore(_used: u32) -> u32 {
    _used //~ clippy::used_underscore_binding
}

/// Documented.
pub struct Widget(u32);

// Methods: the outer method keeps the user's braces, so it spans the user's
// method as a free function does, and lints about the method land on it.
#[tfwrap::unsafe_target_feature("avx2")]
impl Widget {
    pub fn undocumented_method(&self) -> u32 { //~ missing_docs clippy::must_use_candidate
        self.0
    }

    fn never_called_method(&self) -> u32 { //~ dead_code
        self.0 + 1
    }

    /// Documented.
    pub fn ignores_argument(&self, _unused: u32) {}

    /// Documented.
    pub fn _raw(&self) -> u32 { //~ clippy::must_use_candidate
        self.0
    }

    /// Documented.
    pub fn many(&self, one: u8, two: u8, three: u8, four: u8, five: u8, six: u8, seven: u8) { //~ clippy::too_many_arguments
        let _ = (one, two, three, four, five, six, seven);
    }
}

/// A trait whose methods take `Self` by reference.
pub trait Same {
    /// Documented.
    fn same(&self, other: &Self) -> bool;
    /// Documented.
    fn pick<'a>(&'a self, other: &'a Self) -> &'a Self;
}

// `&Self` is no `&Vec<u8>` or `&Box<u32>` the user wrote: clippy's
// `ptr_arg` and `borrowed_box` have nothing to say, with or without the
// attribute.
#[tfwrap::unsafe_target_feature("avx2")]
impl Same for Vec<u8> {
    fn same(&self, other: &Self) -> bool {
        self == other
    }
    fn pick<'a>(&'a self, other: &'a Self) -> &'a Self {
        if self.len() >= other.len() { self } else { other }
    }
}

#[tfwrap::unsafe_target_feature("avx2")]
impl Same for String {
    fn same(&self, other: &Self) -> bool {
        self == other
    }
    fn pick<'a>(&'a self, other: &'a Self) -> &'a Self {
        if self.len() >= other.len() { self } else { other }
    }
}

#[tfwrap::unsafe_target_feature("avx2")]
impl Same for Box<u32> {
    fn same(&self, other: &Self) -> bool {
        self == other
    }
    fn pick<'a>(&'a self, other: &'a Self) -> &'a Self {
        if **self >= **other { self } else { other }
    }
}

/// A trait object with methods of its own.
pub trait Shape {
    /// Documented.
    fn area(&self) -> f64;
}

#[tfwrap::unsafe_target_feature("avx2")]
impl PartialEq for dyn Shape {
    fn eq(&self, other: &Self) -> bool {
        (self.area() - other.area()).abs() < f64::EPSILON
    }
}

// Clippy holds `clone` of a `Copy` type and `partial_cmp` of an `Ord` type to
// one canonical body; the user's are, and no lint fires on the macro's call
// of them.
/// Documented.
#[derive(Copy, PartialEq, Eq)]
pub struct Canonical(u8);

#[tfwrap::unsafe_target_feature("avx2")]
impl Clone for Canonical { //~ clippy::expl_impl_clone_on_copy
    fn clone(&self) -> Self {
        *self
    }
}

#[tfwrap::unsafe_target_feature("avx2")]
mod orders {
    use super::Canonical;
    use std::cmp::Ordering;

    impl PartialOrd for Canonical {
        fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
            Some(self.cmp(other))
        }
    }

    impl Ord for Canonical {
        fn cmp(&self, other: &Self) -> Ordering {
            self.0.cmp(&other.0)
        }
    }
}
