//@ check-expand
// One entry point stands for every copy's version of a function, so the
// versions that markers choose between must agree in their types, generics
// and qualifiers. The first that differs from the first version is an error
// at the first differing token; the copies themselves are still made.
#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod parameter_type {
    #[for_target_feature("sse2")]
    pub fn f(a: u32, b: u32) -> u32 {
        a.wrapping_add(b)
    }
    #[for_target_feature("avx2")]
    pub fn f(a: u32, b: u64) -> u32 { //~ ERROR 25: `f` differs here from its first version: the entry point of #[tfwrap::dispatch] needs the same types, generics and qualifiers in every copy
        a.wrapping_add(b as u32)
    }
}

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod return_type {
    #[for_target_feature("sse2")]
    pub fn f(a: u32) -> u32 {
        a
    }
    #[for_target_feature("avx2")]
    pub fn f(a: u32) -> u64 { //~ ERROR 25: `f` differs here from its first version: the entry point of #[tfwrap::dispatch] needs the same types, generics and qualifiers in every copy
        u64::from(a)
    }
}

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod one_more_parameter {
    #[for_target_feature("sse2")]
    pub fn f(a: u32) -> u32 {
        a
    }
    #[for_target_feature("avx2")]
    pub fn f(a: u32, b: u32) -> u32 { //~ ERROR 25: `f` differs here from its first version: the entry point of #[tfwrap::dispatch] needs the same types, generics and qualifiers in every copy
        a ^ b
    }
}

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod bound {
    #[for_target_feature("sse2")]
    pub fn f<T: Copy>(a: T) -> T {
        a
    }
    #[for_target_feature("avx2")]
    pub fn f<T: Clone>(a: T) -> T { //~ ERROR 17: `f` differs here from its first version: the entry point of #[tfwrap::dispatch] needs the same types, generics and qualifiers in every copy
        a
    }
}

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod lifetime {
    #[for_target_feature("sse2")]
    pub fn f<'a>(a: &'a [u8]) -> &'a [u8] {
        a
    }
    #[for_target_feature("avx2")]
    pub fn f(a: &[u8]) -> &[u8] { //~ ERROR 13: `f` differs here from its first version: the entry point of #[tfwrap::dispatch] needs the same types, generics and qualifiers in every copy
        a
    }
}

// A version without the where clause ends before the other: the error is at
// its name.
#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod where_clause {
    #[for_target_feature("sse2")]
    pub fn f<T>(a: T) -> T
    where
        T: Copy,
    {
        a
    }
    #[for_target_feature("avx2")]
    pub fn f<T>(a: T) -> T { //~ ERROR 12: `f` differs here from its first version: the entry point of #[tfwrap::dispatch] needs the same types, generics and qualifiers in every copy
        a
    }
}

#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
pub mod qualifier {
    #[for_target_feature("sse2")]
    pub fn f(a: u32) -> u32 {
        a
    }
    /// # Safety
    /// None needed.
    #[for_target_feature("avx2")]
    pub unsafe fn f(a: u32) -> u32 { //~ ERROR 9: `f` differs here from its first version: the entry point of #[tfwrap::dispatch] needs the same types, generics and qualifiers in every copy
        a
    }
}

// One error per function, each at its own version.
#[tfwrap::dispatch]
#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2", "avx512f")]
pub mod two_functions {
    #[for_target_feature("sse2")]
    pub fn f(a: u32) -> u32 {
        a
    }
    #[for_target_feature("avx2")]
    pub fn f(a: u32) -> u32 {
        a
    }
    #[for_target_feature("avx512f")]
    pub fn f(a: u8) -> u32 { //~ ERROR 17: `f` differs here from its first version: the entry point of #[tfwrap::dispatch] needs the same types, generics and qualifiers in every copy
        u32::from(a)
    }
    #[for_target_feature("sse2")]
    pub fn g(a: u32) -> u32 {
        a
    }
    #[for_target_feature("avx2")]
    pub fn g(a: u32) -> u16 { //~ ERROR 25: `g` differs here from its first version: the entry point of #[tfwrap::dispatch] needs the same types, generics and qualifiers in every copy
        a as u16
    }
    #[for_target_feature("avx512f")]
    pub fn g(a: u32) -> u8 {
        a as u8
    }
}
