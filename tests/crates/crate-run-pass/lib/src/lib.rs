//! `$crate` in every position of the grammar that takes a path, in items
//! that `#[unsafe_target_feature]` and `#[unsafe_target_feature_specialize]`
//! rewrite: return and parameter types, the trait and the self type of an
//! impl, `use` trees, `pub(in ...)`, macro invocations and attribute paths.
//! `$crate` is an identifier only the compiler can make; the macro must hand
//! back the compiler's own token wherever it copies one, or rustc reports
//! "`$crate` is not a valid identifier" and the item is lost.
//! Stamped out in the crate that defines the macros, the output draws no
//! warning either: the trait import of an impl named through `$crate` keeps
//! the `macro_rules!` span of `$crate`, here this crate's own.
#![cfg(any(target_arch = "x86_64", target_arch = "x86"))]
#![deny(warnings)]

/// For the stamped-out attributes: `#[$crate::tfwrap::unsafe_target_feature]`.
pub use tfwrap;

/// An accumulator the stamped-out code returns.
#[derive(Debug, PartialEq, Eq, Clone, Copy)]
pub struct Acc(pub u32);

/// A trait the stamped-out code implements.
pub trait Tr {
    fn get(&self) -> u32;
}

pub mod helpers {
    pub fn seven() -> u32 {
        7
    }
    pub fn eleven() -> u32 {
        11
    }
}

/// `pub const $name: u32 = $value;`, invoked as `$crate::constant!`.
#[macro_export]
macro_rules! constant {
    ($name:ident = $value:expr) => {
        pub const $name: u32 = $value;
    };
}

/// Two values, this crate's accumulator and one of a type the caller names.
#[derive(Debug, PartialEq, Eq, Clone, Copy)]
pub struct Pair<T>(pub Acc, pub T);

/// `pub fn $name(x: u32, other: T) -> $crate::Pair<T>` for a type `T` given
/// as tokens. A caller's macro that hands over a path of its own crate,
/// `$crate::Scale`, puts the `$crate` of two crates into one function under
/// the attribute, each in the signature that the macro writes out again.
#[macro_export]
macro_rules! stamp_pair {
    ($name:ident: $($other:tt)*) => {
        #[$crate::tfwrap::unsafe_target_feature("sse2")]
        pub fn $name(x: u32, other: $($other)*) -> $crate::Pair<$($other)*> {
            $crate::Pair($crate::Acc(x + $crate::helpers::seven()), other)
        }
    };
}

/// `impl $crate::Tr for T`, under the attribute, for a type `T` given as
/// tokens: with a caller's `$crate::Scale`, the impl's trait and self type
/// name two crates.
#[macro_export]
macro_rules! stamp_tr {
    ($($self_type:tt)*) => {
        #[$crate::tfwrap::unsafe_target_feature("sse2")]
        impl $crate::Tr for $($self_type)* {
            fn get(&self) -> u32 {
                self.0 * $crate::helpers::eleven()
            }
        }
    };
}

/// The items, with `$crate` paths. `own` adds what only the defining crate
/// may write: an impl of its trait for its own type, and a visibility
/// restricted to one of its modules.
#[macro_export]
macro_rules! stamp {
    (own in $($module:ident)::+) => {
        #[$crate::tfwrap::unsafe_target_feature("sse2")]
        impl $crate::Tr for $crate::Acc {
            fn get(&self) -> u32 {
                self.0 + 1
            }
        }

        #[$crate::tfwrap::unsafe_target_feature("sse2")]
        pub mod restricted {
            pub(in $crate::$($module)::+) fn twice(x: $crate::Acc) -> $crate::Acc {
                $crate::Acc(2 * x.0)
            }
            pub(in $crate::$($module)::+) use $crate::helpers::eleven as restricted_eleven;
        }

        pub fn restricted_twice(x: u32) -> $crate::Acc {
            restricted::twice($crate::Acc(x + restricted::restricted_eleven()))
        }

        $crate::stamp!();
    };
    () => {
        #[$crate::tfwrap::unsafe_target_feature("sse2")]
        pub fn make_acc(x: u32) -> $crate::Acc {
            $crate::Acc(x + $crate::helpers::seven())
        }

        #[$crate::tfwrap::unsafe_target_feature("sse2")]
        pub unsafe fn unsafe_acc(x: $crate::Acc, _: &dyn $crate::Tr) -> $crate::Acc {
            $crate::Acc(x.0 * 3)
        }

        pub struct Local(pub u32);

        #[$crate::tfwrap::unsafe_target_feature("sse2")]
        impl $crate::Tr for Local {
            fn get(&self) -> u32 {
                self.0 * 10
            }
        }

        #[$crate::tfwrap::unsafe_target_feature("sse2")]
        impl Local {
            pub fn acc(&self, extra: $crate::Acc) -> $crate::Acc {
                $crate::Acc(<Self as $crate::Tr>::get(self) + extra.0)
            }
        }

        #[$crate::tfwrap::unsafe_target_feature("sse2")]
        pub mod plain {
            use $crate::Acc;
            use $crate::{helpers, Tr as _};
            #[allow(unused_imports)]
            use $crate::helpers::*;

            $crate::constant!(BASE = 100);

            #[derive(Debug)]
            pub struct Wrapped(pub $crate::Acc);

            pub fn make(x: u32) -> Acc {
                Acc(BASE + x + helpers::seven() + Acc(0).get())
            }

            pub fn through(x: &dyn $crate::Tr) -> $crate::Acc {
                $crate::Acc(x.get())
            }

            impl $crate::Tr for Wrapped {
                fn get(&self) -> u32 {
                    self.0 .0 + 5
                }
            }

            pub unsafe fn unsafe_make(x: $crate::Acc) -> Acc {
                Acc(x.0 + 1)
            }
        }

        #[$crate::tfwrap::unsafe_target_feature_specialize("sse2")]
        pub mod copies {
            use $crate::Acc;
            use $crate::{helpers, Tr as _};

            $crate::constant!(BASE = 200);

            pub fn make(x: u32) -> Acc {
                Acc(BASE + x + helpers::seven() + Acc(0).get())
            }

            pub fn through(x: &dyn $crate::Tr) -> $crate::Acc {
                $crate::Acc(x.get())
            }

            pub unsafe fn unsafe_make(x: $crate::Acc) -> Acc {
                Acc(x.0 + 2)
            }
        }
    };
}

pub mod stamped {
    crate::stamp!(own in stamped);
}

#[cfg(test)]
mod tests {
    use super::stamped::*;
    use super::{Acc, Tr};

    #[test]
    fn stamped_in_the_defining_crate() {
        // SSE2 is part of the x86_64 baseline; checked anyway.
        if !is_x86_feature_detected!("sse2") {
            return;
        }
        assert_eq!(make_acc(1), Acc(8));
        assert_eq!(Acc(4).get(), 5);
        assert_eq!(restricted_twice(1), Acc(24));
        assert_eq!(unsafe { unsafe_acc(Acc(2), &Local(0)) }, Acc(6));
        assert_eq!(Local(2).get(), 20);
        assert_eq!(Local(2).acc(Acc(1)), Acc(21));
        assert_eq!(plain::make(1), Acc(109));
        assert_eq!(plain::through(&Acc(1)), Acc(2));
        assert_eq!(plain::Wrapped(Acc(1)).get(), 6);
        assert_eq!(unsafe { plain::unsafe_make(Acc(1)) }, Acc(2));
        assert_eq!(copies_sse2::make(1), Acc(209));
        assert_eq!(copies_sse2::through(&Local(1)), Acc(10));
        assert_eq!(unsafe { copies_sse2::unsafe_make(Acc(1)) }, Acc(3));
    }
}
