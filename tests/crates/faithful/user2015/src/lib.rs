//! Trait paths in edition 2015, where a `use` path starts at the crate root
//! but an impl header's path at the module: the impl's trait must still be
//! the one the rewritten bodies see. Parameters may bear the names later
//! editions reserve.
#![deny(warnings)]
#![cfg(target_arch = "x86_64")]

extern crate ext;
extern crate tfwrap;

pub mod outer {
    mod api {
        pub trait Sum {
            const BASE: u32;
            fn total(&self) -> u32;
            fn twice(&self) -> u32;
        }
    }

    pub trait Fallback {
        fn total(&self) -> u32 {
            0
        }
    }
    impl<T: ?Sized> Fallback for &T {}

    pub struct S(pub u32);

    #[tfwrap::unsafe_target_feature("sse2")]
    impl api::Sum for S {
        const BASE: u32 = 40;
        fn total(&self) -> u32 {
            Self::BASE + self.0
        }
        fn twice(&self) -> u32 {
            self.total() * 2
        }
    }

    pub fn twice(s: &S) -> u32 {
        use self::api::Sum;
        s.twice()
    }

    #[derive(Clone, Copy, Debug, PartialEq)]
    pub struct V(pub i32);

    // `::std` is the crate root's `std` in 2015, and `std` a name in scope.
    #[tfwrap::unsafe_target_feature("sse2")]
    impl ::std::ops::Add for V {
        type Output = V;
        fn add(self, rhs: V) -> Self::Output {
            V(self.0 + rhs.0)
        }
    }

    #[tfwrap::unsafe_target_feature("sse2")]
    impl std::ops::Neg for V {
        type Output = V;
        fn neg(self) -> Self::Output {
            V(-self.0)
        }
    }

    pub struct Lanes(pub [u32; 2]);

    #[tfwrap::unsafe_target_feature("sse2")]
    impl ::ext::Sum for Lanes {
        const BASE: u32 = 100;
        fn total(&self) -> u32 {
            self.0[0] + self.0[1]
        }
        fn with_base(&self) -> u32 {
            Self::BASE + self.total()
        }
    }
}

/// Names that are keywords from edition 2018 on, and a `_` name the outer
/// function forwards: the macro crate's edition must not reach them.
#[tfwrap::unsafe_target_feature("sse2")]
pub fn later_keywords(async: u32, await: u32, dyn: u32, try: u32, _unused: u8) -> u32 {
    async + await + dyn + try
}

/// Constants in a trait impl's signatures, the trait's own (named by a path
/// from the crate root) and the type's, and a wildcard beside a parameter
/// named as the macro names one.
pub mod constants {
    pub mod api {
        pub trait Width {
            const W: usize;
            type Lanes;
            fn zeros(&self) -> Self::Lanes;
            fn ones(&self, _: u8, __arg_1__: u8) -> Self::Lanes;
        }
    }

    pub struct F4;

    impl F4 {
        pub const N: usize = 4;
    }

    #[tfwrap::unsafe_target_feature("sse2")]
    impl ::constants::api::Width for F4 {
        const W: usize = 4;
        type Lanes = [u8; 4];
        fn zeros(&self) -> [u8; Self::W] {
            [0; Self::W]
        }
        fn ones(&self, _: u8, __arg_1__: u8) -> [u8; Self::N] {
            [__arg_1__; Self::N]
        }
    }
}

#[cfg(test)]
mod tests {
    use constants::api::Width;
    use ext::Sum;
    use outer::{Lanes, S, V};

    #[test]
    fn constants_in_signatures_name_the_impls_values() {
        assert_eq!(::constants::F4.zeros(), [0; 4]);
        assert_eq!(::constants::F4.ones(0, 1), [1; 4]);
    }

    #[test]
    fn trait_paths_mean_what_they_say() {
        assert_eq!(::outer::twice(&S(2)), 84);
        assert_eq!(V(1) + V(2), V(3));
        assert_eq!(-V(1), V(-1));
        assert_eq!(Lanes([1, 2]).with_base(), 103);
        assert_eq!(::later_keywords(1, 2, 3, 4, 0), 10);
    }
}
