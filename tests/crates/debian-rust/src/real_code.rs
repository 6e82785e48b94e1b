//! Shapes of real code that must compile and mean the same under the
//! attributes: trait objects and containers as self types, constants in a
//! trait impl's signatures, and names the macro makes beside the user's.
//! Every body compiles for any x86-64 CPU (SSE2 is part of the base).
#![deny(warnings)]

/// A trait object as the self type: `&Self` means `&(dyn Shape + 'static)`
/// in the impl, whatever the reference's lifetime.
pub trait Shape {
    fn area(&self) -> f64;
}

pub struct Square(pub f64);

impl Shape for Square {
    fn area(&self) -> f64 {
        self.0 * self.0
    }
}

#[tfwrap::unsafe_target_feature("sse2")]
impl PartialEq for dyn Shape {
    fn eq(&self, other: &Self) -> bool {
        self.area() == other.area()
    }
}

#[tfwrap::unsafe_target_feature("sse2")]
impl dyn Shape {
    pub fn bigger(&self, other: &Self) -> bool {
        self.area() > other.area()
    }
    pub fn pick<'a>(&'a self, other: &'a Self) -> &'a Self {
        if self.bigger(other) {
            self
        } else {
            other
        }
    }
}

/// Containers as self types, taken by reference.
pub trait Same {
    fn same(&self, other: &Self) -> bool;
    fn twin(&self) -> Self
    where
        Self: Sized;
}

macro_rules! same_by_eq {
    ($($ty:ty),*) => {$(
        #[tfwrap::unsafe_target_feature("sse2")]
        impl Same for $ty {
            fn same(&self, other: &Self) -> bool {
                self == other
            }
            fn twin(&self) -> Self {
                self.clone()
            }
        }
    )*};
}

same_by_eq!(Vec<u8>, String, Box<u32>);

/// Constants in a trait impl's signatures: the trait's own and the type's.
pub trait Width {
    const W: usize;
    type Lanes;
    fn zeros(&self) -> Self::Lanes;
    fn ones(&self) -> Self::Lanes;
}

pub struct F8;

impl F8 {
    pub const N: usize = 8;
}

#[tfwrap::unsafe_target_feature("sse2")]
impl Width for F8 {
    const W: usize = 8;
    type Lanes = [f32; 8];
    fn zeros(&self) -> [f32; Self::W] {
        [0.0; Self::W]
    }
    fn ones(&self) -> [f32; Self::N] {
        [1.0; Self::N]
    }
}

/// Called by `doubled_plus_one`, whose inner function would otherwise take
/// this name and call itself.
pub fn _impl_doubled_plus_one(x: u32) -> u32 {
    2 * x
}

#[tfwrap::unsafe_target_feature("sse2")]
pub fn doubled_plus_one(x: u32) -> u32 {
    _impl_doubled_plus_one(x) + 1
}

/// A parameter named as the macro names a wildcard, and one named as the
/// inner function.
#[tfwrap::unsafe_target_feature("sse2")]
pub fn second(_: u8, __arg_0__: u8) -> u8 {
    __arg_0__
}

#[tfwrap::unsafe_target_feature("sse2")]
pub fn shadowing(_impl_shadowing: u16) -> u16 {
    _impl_shadowing + 1
}

/// Helpers named after intrinsics start with `_`: no `non_snake_case` for
/// the inner function (`deny(warnings)` above).
#[tfwrap::unsafe_target_feature("sse2")]
pub fn _mm_splat_helper(x: u8) -> [u8; 4] {
    [x; 4]
}

#[tfwrap::unsafe_target_feature("sse2")]
impl F8 {
    fn _raw(&self) -> usize {
        Self::N
    }
    pub fn raw(&self) -> usize {
        self._raw()
    }
}

#[cfg(all(test, target_arch = "x86_64"))]
mod tests {
    use super::*;

    #[test]
    fn trait_objects_compare_by_reference() {
        let (small, large) = (Square(1.0), Square(2.0));
        let (small, large): (&dyn Shape, &dyn Shape) = (&small, &large);
        assert!(small == small && small != large);
        assert!(large.bigger(small));
        assert_eq!(small.pick(large).area(), 4.0);
    }

    #[test]
    fn containers_compare_by_reference() {
        assert!(vec![1u8].same(&vec![1]));
        assert!(!String::from("a").same(&String::from("b")));
        assert!(Box::new(3u32).same(&Box::new(3)));
        assert_eq!(vec![2u8].twin(), [2]);
    }

    #[test]
    fn constants_in_signatures_name_the_impls_values() {
        assert_eq!(F8.zeros(), [0.0; 8]);
        assert_eq!(F8.ones(), [1.0; 8]);
    }

    #[test]
    fn names_the_macro_makes_meet_none_of_the_users() {
        assert_eq!(doubled_plus_one(5), 11);
        assert_eq!(second(1, 2), 2);
        assert_eq!(shadowing(41), 42);
        assert_eq!(_mm_splat_helper(7), [7; 4]);
        assert_eq!(F8.raw(), 8);
    }
}
