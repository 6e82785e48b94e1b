//! A module stamped out by `macro_rules!` and rewritten by the attribute:
//! expression fragments keep their precedence next to operators, although the
//! module's braces and a body whose inner attribute moved out are rebuilt.

macro_rules! scaled {
    ($name:ident, $e:expr, $t:ty) => {
        #[tfwrap::unsafe_target_feature("avx2")]
        pub mod $name {
            pub const TIMES_TEN: i32 = 10 * $e;
            pub const PLUS_ONE_SQUARED: i32 = ($e + 1) * ($e + 1);
            pub const AS_BYTE: u8 = $e as u8;
            pub const SAME: bool = $e == 5;
            pub fn times_ten() -> i32 {
                10 * $e
            }
            pub fn with_inner_attribute() -> i32 {
                #![allow(clippy::identity_op)]
                10 * $e - $e
            }
            pub fn by_ref(x: &$t) -> usize {
                core::mem::size_of_val(x)
            }
            pub struct Holder;
            impl Holder {
                pub const HALF: i32 = $e / 2 + 100;
                pub fn doubled(&self) -> i32 {
                    2 * $e
                }
            }
        }
    };
}

scaled!(five, 2 + 3, dyn core::fmt::Debug + Send);
