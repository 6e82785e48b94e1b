//! Trait impls and safe bodies under `#[unsafe_target_feature]` that must
//! mean exactly what they mean without it. Every body here compiles for any
//! x86-64 CPU (SSE2 is part of the base), so the tests call them directly.
#![deny(warnings)]
#![cfg(target_arch = "x86_64")]

/// The impl's own trait wins where another trait in scope offers a method
/// of the same name, and its associated items need no import.
pub mod outer {
    mod api {
        pub trait Sum {
            const BASE: u32;
            fn total(&self) -> u32;
            fn twice(&self) -> u32;
        }
    }

    /// In scope here, and applicable one autoref later than `Sum::total`: a
    /// body that lost sight of `Sum` would call this and get 0.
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

    /// The prelude competes too: `self.count()` must not become
    /// `Iterator::count`.
    pub mod count {
        pub trait Count {
            fn count(&self) -> usize;
            fn none(&self) -> bool;
        }
    }

    #[tfwrap::unsafe_target_feature("sse2")]
    impl<T: AsRef<[u8]>> count::Count for T {
        fn count(&self) -> usize {
            self.as_ref().iter().filter(|&&b| b != 0).count()
        }
        fn none(&self) -> bool {
            self.count() == 0
        }
    }
}

/// A trait of another crate, named by its path: `Self::BASE` and
/// `self.total()` resolve through it, and a body that uses nothing of it
/// draws no unused-import warning (`deny(warnings)` above).
pub struct Lanes(pub [u32; 4]);

#[tfwrap::unsafe_target_feature("sse2")]
impl ext::Sum for Lanes {
    const BASE: u32 = 100;
    fn total(&self) -> u32 {
        self.0.iter().sum()
    }
    fn with_base(&self) -> u32 {
        Self::BASE + self.total()
    }
}

pub struct Quiet;

#[tfwrap::unsafe_target_feature("sse2")]
impl ext::Sum for Quiet {
    const BASE: u32 = 0;
    fn total(&self) -> u32 {
        7
    }
    fn with_base(&self) -> u32 {
        8
    }
}

/// Impls on unsized self types, however the type is spelt.
pub mod unsized_types {
    use std::ffi::{CStr, OsStr};
    use std::path::Path;
    use std::rc::Rc;

    pub trait Measure {
        type Unit;
        fn measure(&self) -> Self::Unit;
        fn boxed(b: Box<Self>) -> usize;
        fn shared(r: Rc<Self>) -> usize;
    }

    /// An unsized type of the user's own.
    pub struct Bytes(pub [u8]);

    impl Bytes {
        pub fn new(bytes: &[u8]) -> &Bytes {
            // SAFETY: `Bytes` is a `[u8]` with another name (one field).
            unsafe { &*(bytes as *const [u8] as *const Bytes) }
        }
    }

    #[tfwrap::unsafe_target_feature("sse2")]
    impl Measure for Bytes {
        type Unit = u32;
        fn measure(&self) -> Self::Unit {
            let sum: Self::Unit = self.0.iter().map(|&b| u32::from(b)).sum();
            sum
        }
        fn boxed(b: Box<Self>) -> usize {
            b.0.len()
        }
        fn shared(r: Rc<Self>) -> usize {
            r.0.len()
        }
    }

    macro_rules! measure_by_len {
        ($($ty:ty => $len:expr),* $(,)?) => {$(
            #[tfwrap::unsafe_target_feature("sse2")]
            impl Measure for $ty {
                type Unit = usize;
                fn measure(&self) -> Self::Unit {
                    $len(self)
                }
                fn boxed(b: Box<Self>) -> usize {
                    $len(&*b)
                }
                fn shared(r: Rc<Self>) -> usize {
                    $len(&*r)
                }
            }
        )*};
    }

    /// A slice behind a type alias.
    pub type Lane = [f32];

    measure_by_len! {
        Path => |p: &Path| p.as_os_str().len(),
        CStr => |c: &CStr| c.to_bytes().len(),
        OsStr => |o: &OsStr| o.len(),
        Lane => |l: &Lane| l.len(),
        str => |s: &str| s.len(),
    }

    /// A generic self type that may be unsized.
    pub trait Len {
        fn len_of(&self) -> usize;
        fn twice(&self) -> usize;
    }

    #[tfwrap::unsafe_target_feature("sse2")]
    impl<T: ?Sized + AsRef<[u8]>> Len for T {
        fn len_of(&self) -> usize {
            self.as_ref().len()
        }
        fn twice(&self) -> usize {
            2 * self.len_of()
        }
    }
}

/// Sized self types keep working: constructors returning `Option<Self>`,
/// and `Add`, whose `Rhs` defaults to `Self`.
pub mod sized_types {
    use std::ops::Add;

    #[derive(Clone, Copy, Debug, PartialEq)]
    pub struct V(pub [i32; 4]);

    #[tfwrap::unsafe_target_feature("sse2")]
    impl V {
        pub fn splat(x: i32) -> Option<Self> {
            if x < 0 {
                None
            } else {
                Some(V([x; 4]))
            }
        }
        pub fn pair(self, other: Self) -> (Self, Self) {
            (self, other)
        }
        pub const LANES: usize = 4;
        pub fn lanes(&self, extra: [i32; Self::LANES]) -> [i32; Self::LANES] {
            let mut out = self.0;
            for (o, e) in out.iter_mut().zip(extra) {
                *o += e;
            }
            out
        }
    }

    #[tfwrap::unsafe_target_feature("sse2")]
    impl Add for V {
        type Output = V;
        fn add(self, rhs: Self) -> Self::Output {
            let mut out: Self::Output = self;
            for (o, r) in out.0.iter_mut().zip(rhs.0) {
                *o += r;
            }
            out
        }
    }

    // The trait's lifetimes are anonymous: `&V` and `'_`, nested references
    // too, while `Fn(&i32) -> &i32` stays higher-ranked.
    #[tfwrap::unsafe_target_feature("sse2")]
    impl Add<&(&V, [&i32; 1])> for V {
        type Output = V;
        fn add(self, rhs: &(&V, [&i32; 1])) -> Self::Output {
            let extra: Self::Output = V([*rhs.1[0]; 4]);
            self + *rhs.0 + extra
        }
    }

    pub trait Parse<'a, F: ?Sized> {
        type Out;
        fn parse(&self, s: &'a str, f: &F) -> Self::Out;
    }

    #[tfwrap::unsafe_target_feature("sse2")]
    impl Parse<'_, dyn Fn(&i32) -> &i32> for V {
        type Out = i32;
        fn parse(&self, s: &str, f: &dyn Fn(&i32) -> &i32) -> Self::Out {
            *f(&self.0[0]) + s.len() as i32
        }
    }

    /// A trait whose argument holds elided lifetimes next to others: an
    /// array length's `&` is an operator, `&'a (..)` a reference to a tuple,
    /// a `fn` type's return type ends at its `,`, and the impl already
    /// uses the local trait's own name for the elided ones.
    pub trait Tag<A> {
        type Out;
        fn tag(&self) -> Self::Out;
    }

    pub struct Marks<'__lt__>(pub &'__lt__ i32);

    #[tfwrap::unsafe_target_feature("sse2")]
    impl<'a, '__lt__> Tag<([u8; 3 & 1], &'a (u8, &u8), fn() -> Vec<u8>, &'__lt__ u8, &u8)>
        for Marks<'__lt__>
    {
        type Out = i32;
        fn tag(&self) -> Self::Out {
            let out: Self::Out = *self.0 + 1;
            out
        }
    }
}

/// Items nested in a safe body keep their own meaning: this helper is an
/// `unsafe fn` of edition 2021, where an unsafe operation in it needs no
/// block of its own.
#[tfwrap::unsafe_target_feature("sse2")]
pub fn fill(buf: &mut [u8]) {
    #[target_feature(enable = "sse2")]
    unsafe fn each(p: *mut u8) {
        *p = 1
    }
    for b in buf.iter_mut() {
        // SAFETY: `b` is a valid byte of `buf`, and SSE2 is always there.
        unsafe { each(b) }
    }
}
