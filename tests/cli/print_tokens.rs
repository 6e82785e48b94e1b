#![allow(dead_code)]
//! Inner docs.

/// Outer docs.
pub(crate) fn add<'a, T: Copy + 'a>(x: &'a T, y: &mut [u8; 4]) -> Option<&'a T>
where
    T: Default,
{
    let r#type = x;
    let s = r#"raw "string""#;
    let b = (b"bytes", b'x', 'c', '\'', 1u8, 2.5e-3f64, 0x1F_u16, 1., "a\nb");
    if *y != [0; 4] && y[0] >= 1 || !true { return None; }
    x.clone().max(1)?;
    let t = pair.0.1 + 1.0.max(2.0);
    std::mem::drop::<u8>(0);
    let _ = a..=b; let _ = ..; let _ = c..d;
    let _ = |v: &mut i32| -> i32 { *v <<= 2; *v >>= 1; -*v };
    'outer: loop { break 'outer; }
    println!("{}", format!("{x:?}"));
    Some(r#type)
}

mod m {
    use ::std::{fmt, io::*};
    macro_rules! mac { ($x:expr) => { $x + 1 }; }
    impl<T: ?Sized> Tr for Box<T> where T: Tr {}
    pub struct Unit;
    struct Tuple(pub u8, Vec<Vec<u8>>);
}

static mut COUNT: &'static str = "x";
