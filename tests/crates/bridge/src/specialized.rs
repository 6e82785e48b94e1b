//! A module under `#[tfwrap::unsafe_target_feature_specialize("sse2")]`.
//!
//! The copies the macro makes are named after their features, so code
//! outside never names the module: it reaches it through the `Kernels`
//! trait, which the module implements for `Sse2`, and the module tests
//! itself from inside.

/// What the specialised module provides.
pub trait Kernels {
    fn checksum(data: &[u8]) -> u32;
    fn describe(&self) -> String;
}

/// The marker type the module's copy implements `Kernels` for.
pub struct Sse2;

#[tfwrap::unsafe_target_feature_specialize("sse2")]
pub mod kernels {
    //! Inner doc comments become inner attributes of the module.
    #![allow(dead_code)]

    use std::borrow::Cow;
    use std::fmt::{self, Display};

    pub const SCALE: i32 = 3;
    pub static GREETING: &str = r#"hello, "world""#;
    pub type Pair<T> = (T, T);

    #[derive(Clone, Debug, Default, PartialEq)]
    pub struct Stats {
        pub count: usize,
        pub total: i64,
        pub label: Cow<'static, str>,
    }

    #[derive(Clone, Copy, Debug, PartialEq, Eq)]
    pub enum Shape {
        Dot,
        Line { from: (i32, i32), to: (i32, i32) },
        Square(u32),
    }

    impl Display for Shape {
        fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            match self {
                Shape::Dot => write!(f, "."),
                Shape::Line { from, to } => write!(f, "{from:?}->{to:?}"),
                Shape::Square(side) => write!(f, "[{side}]"),
            }
        }
    }

    impl super::Kernels for super::Sse2 {
        fn checksum(data: &[u8]) -> u32 {
            data.iter().fold(0x811c_9dc5u32, |h, &b| (h ^ u32::from(b)).wrapping_mul(0x0100_0193))
        }
        fn describe(&self) -> String {
            format!("{} kernels, scale {}", GREETING.len(), SCALE)
        }
    }

    macro_rules! square {
        ($x:expr) => {
            $x * $x
        };
    }

    /// Statistics of the values above `floor`, scaled.
    pub fn stats<'a, I>(values: I, floor: i64) -> Stats
    where
        I: IntoIterator<Item = &'a i64>,
    {
        let mut out = Stats { label: Cow::Borrowed("stats"), ..Stats::default() };
        for &v in values.into_iter().filter(|&&v| v > floor) {
            out.count += 1;
            out.total += v * i64::from(SCALE);
        }
        if out.count > 2 {
            out.label = Cow::Owned(format!("{}+", out.label));
        }
        out
    }

    pub fn area(shape: Shape) -> u64 {
        match shape {
            Shape::Dot => 0,
            Shape::Line { .. } => 0,
            Shape::Square(side) => square!(u64::from(side)),
        }
    }

    pub fn swap<T: Copy>(pair: Pair<T>) -> Pair<T> {
        let (a, b) = pair;
        (b, a)
    }

    pub fn parse_all(text: &str) -> Result<Vec<u16>, String> {
        text.split(',')
            .map(str::trim)
            .filter(|s| !s.is_empty())
            .map(|s| s.parse::<u16>().map_err(|e| format!("{s:?}: {e}")))
            .collect()
    }

    pub mod inner {
        pub fn depth() -> usize {
            1 + deeper::depth()
        }

        pub mod deeper {
            pub fn depth() -> usize {
                1
            }
        }
    }

    #[cfg(test)]
    mod tests {
        use super::*;
        use crate::specialized::{Kernels, Sse2};

        #[test]
        fn items_of_the_module_work() {
            let s = stats(&[1, 5, -3, 7, 9], 2);
            assert_eq!((s.count, s.total), (3, 63));
            assert_eq!(s.label, "stats+");
            assert_eq!(area(Shape::Square(12)), 144);
            assert_eq!(area(Shape::Line { from: (0, 0), to: (1, 1) }), 0);
            assert_eq!(Shape::Line { from: (0, 1), to: (2, 3) }.to_string(), "(0, 1)->(2, 3)");
            assert_eq!(swap((1u8, 2u8)), (2, 1));
            assert_eq!(parse_all(" 1, 2,,300 "), Ok(vec![1, 2, 300]));
            assert_eq!(parse_all("70000"), Err("\"70000\": number too large to fit in target type".to_string()));
            assert_eq!(inner::depth(), 2);
            assert_eq!(GREETING, "hello, \"world\"");
            assert_eq!(Sse2.describe(), "14 kernels, scale 3");
        }

        #[test]
        fn trait_impl_inside_the_module_works() {
            assert_eq!(<Sse2 as Kernels>::checksum(b""), 0x811c_9dc5);
            assert_eq!(<Sse2 as Kernels>::checksum(b"a"), 0xe40c_292c);
        }
    }
}
