//! Kernels stamped out by `macro_rules!`: every fragment kind reaches
//! `#[unsafe_target_feature]` in every position where the language allows it.
//! A fragment other than `ident`, `lifetime` and `tt` arrives inside an
//! invisible group; the rewrite has to take the group as what it holds and
//! give it back unchanged, or rustc rejects the output or reads it with
//! another precedence. With `unsafe_op_in_unsafe_fn` denied, the bodies that
//! call safe AVX2 intrinsics without `unsafe` compile only if the feature
//! really applies to them.
#![deny(unsafe_op_in_unsafe_fn)]
#![cfg(target_arch = "x86_64")]

use core::arch::x86_64::{
    __m256i, _mm256_add_epi32, _mm256_loadu_si256, _mm256_mullo_epi32, _mm256_set1_epi32,
};
use tfwrap::{unsafe_target_feature, unsafe_target_feature_specialize};

/// Eight `i32` lanes as an array.
#[inline(always)]
fn lanes(v: __m256i) -> [i32; 8] {
    // SAFETY: __m256i and [i32; 8] have the same size, and every bit pattern is valid.
    unsafe { core::mem::transmute::<__m256i, [i32; 8]>(v) }
}

/// An array as eight `i32` lanes.
#[inline(always)]
fn vector(xs: &[i32; 8]) -> __m256i {
    // SAFETY: __m256i and [i32; 8] have the same size, and every bit pattern is valid.
    unsafe { core::mem::transmute::<[i32; 8], __m256i>(*xs) }
}

// ---------------------------------------------------------------------------
// `$f:literal` as the feature string, `$v:vis` before `fn`, `$name:ident` as
// the function and parameter names, `$t:ty` as parameter and return types,
// `$body:block` as the body.

macro_rules! lane_kernel {
    ($f:literal, $v:vis fn $name:ident($a:ident: $t:ty, $b:ident: $u:ty) -> $r:ty $body:block) => {
        #[unsafe_target_feature($f)]
        $v fn $name($a: $t, $b: $u) -> $r $body
    };
}

lane_kernel!("avx2", pub fn add_lanes(x: [i32; 8], y: [i32; 8]) -> [i32; 8] {
    lanes(_mm256_add_epi32(vector(&x), vector(&y)))
});
lane_kernel!("avx2", pub(crate) fn mul_lanes(x: [i32; 8], y: i32) -> [i32; 8] {
    lanes(_mm256_mullo_epi32(vector(&x), _mm256_set1_epi32(y)))
});
// An empty visibility and a scalar body.
lane_kernel!("avx2", fn dot(x: &[i32], y: &[i32]) -> i64 {
    x.iter().zip(y).map(|(&a, &b)| i64::from(a) * i64::from(b)).sum()
});

/// `mul_lanes` is `pub(crate)` and `dot` private: reached through this.
pub fn scaled_dot(x: [i32; 8], k: i32, y: &[i32]) -> i64 {
    dot(&mul_lanes(x, k), y)
}

// ---------------------------------------------------------------------------
// `$f:expr` as the feature string; names made inside the macro, so the
// parameters carry the macro's hygiene: the outer function's call of the
// inner one must use the very tokens of its parameters.

macro_rules! per_type {
    ($f:expr; $($name:ident: $t:ty),*) => {
        $(
            #[unsafe_target_feature($f)]
            pub fn $name(x: $t, y: $t) -> $t {
                let sum = x.wrapping_add(y);
                sum.wrapping_mul(2)
            }
        )*
    };
}

per_type!("avx2"; twice_sum_u8: u8, twice_sum_i64: i64, twice_sum_usize: usize);

// ---------------------------------------------------------------------------
// `$p:pat` and `$p:pat_param` as parameter patterns: `x`, `mut x`, `_`.

macro_rules! with_pattern {
    ($name:ident, $p:pat, $q:pat_param, $t:ty, $body:block) => {
        #[unsafe_target_feature("avx2")]
        pub fn $name($p: $t, $q: $t) -> $t $body
    };
}

with_pattern!(sub_plain, x, y, i32, { x - y });
with_pattern!(sub_mut, mut x, y, i32, {
    x -= y;
    x
});
with_pattern!(keep_first, x, _, i32, { x });
with_pattern!(keep_second, _, mut y, i32, {
    y += 0;
    y
});

// ---------------------------------------------------------------------------
// `$t:ty` in generics and where clauses, `$path:path` in bounds,
// `$l:lifetime` as the lifetime of references and bounds.

macro_rules! widening_sum {
    ($name:ident, $acc:ty, $bound:path) => {
        #[unsafe_target_feature("avx2")]
        pub fn $name<T: Into<$acc> + $bound>(xs: &[T]) -> $acc
        where
            $acc: core::ops::Add<Output = $acc> + Default,
        {
            xs.iter().fold(<$acc>::default(), |a, &x| a + x.into())
        }
    };
}

widening_sum!(sum_as_i64, i64, Copy);
widening_sum!(sum_as_f64, f64, core::marker::Copy);

macro_rules! borrowing {
    ($l:lifetime, $t:ty) => {
        #[unsafe_target_feature("avx2")]
        pub fn longest<$l>(a: &$l $t, b: &$l $t) -> &$l $t {
            if b.len() > a.len() { b } else { a }
        }

        #[unsafe_target_feature("avx2")]
        pub fn first_of<$l, T: $l + ?Sized>(xs: &[&$l T]) -> &$l T
        where
            T: $l,
        {
            xs[0]
        }
    };
}

borrowing!('s, str);

// ---------------------------------------------------------------------------
// `$e:expr` in array lengths and const generic arguments. An expression of
// `2 + 3` used as `4 * $e` must stay grouped: 20, not 11.

/// A block of `N` lanes.
#[derive(Debug, PartialEq, Eq, Clone, Copy)]
pub struct Block<const N: usize>(pub [i32; N]);

macro_rules! grouped_length {
    ($e:expr) => {
        /// Fills `4 * $e` lanes with their indices.
        #[unsafe_target_feature("avx2")]
        pub fn iota_block(start: i32) -> Block<{ 4 * $e }> {
            let mut out = [0; 4 * $e];
            for (i, x) in out.iter_mut().enumerate() {
                *x = start + i as i32;
            }
            Block(out)
        }

        /// A const parameter next to the fragment in the return type.
        #[unsafe_target_feature("avx2")]
        pub fn repeat<const N: usize>(x: i32) -> [[i32; N]; $e] {
            [[x; N]; $e]
        }
    };
}

grouped_length!(2 + 3);

// In a module the rewrite rebuilds, `10 * $e` with `$e` = `2 * $inner` and
// `$inner` = `1 + 1`: both fragments need their parentheses there, 40 and
// not 10 * (2 * 1 + 1) = 30.
macro_rules! scaled_module {
    ($e:expr) => {
        #[unsafe_target_feature("avx2")]
        pub mod nested_scale {
            pub const TEN_TIMES: i32 = 10 * $e;
        }
    };
}

macro_rules! doubled_module {
    ($inner:expr) => {
        scaled_module!(2 * $inner);
    };
}

doubled_module!(1 + 1);

// An expression fragment alone as a const argument must be a literal or a
// block for rustc (`Block<$n>` with `2 + 3` is its error "expressions must be
// enclosed in braces"); a literal `$n:expr` and a `$b:block` both work.
macro_rules! bare_const_argument {
    ($n:expr, $b:block) => {
        /// The sum of a block of `$n` lanes and `$b` more.
        #[unsafe_target_feature("avx2")]
        pub fn block_sum(b: Block<$n>, extra: Block<$b>) -> i32 {
            b.0.iter().chain(extra.0.iter()).sum()
        }
    };
}

bare_const_argument!(3, { 1 + 1 });

// ---------------------------------------------------------------------------
// `$m:meta` in attributes: `inline`, `allow(unused)`, `doc = "..."`.

macro_rules! with_attrs {
    ($(#[$m:meta])* fn $name:ident $($rest:tt)*) => {
        #[unsafe_target_feature("avx2")]
        $(#[$m])*
        pub fn $name $($rest)*
    };
}

with_attrs! {
    #[inline]
    #[allow(unused)]
    #[doc = "Sums lanes with an unused binding in the body."]
    fn horizontal_sum(v: [i32; 8]) -> i32 {
        let unused = 0;
        let s = lanes(_mm256_add_epi32(vector(&v), _mm256_set1_epi32(0)));
        s.iter().sum()
    }
}
with_attrs! {
    #[allow(clippy::needless_return)]
    fn negate(x: i32) -> i32 { return -x; }
}

// The attribute from the caller, the parameters and the body from the
// macro: the parameter names are the macro's hygienic locals and the call
// site is the caller's, and the outer function still forwards them (`_` and
// `_scale` included) to the inner one.
macro_rules! kernel_with_callers_attribute {
    ($(#[$m:meta])* $name:ident) => {
        $(#[$m])*
        pub fn $name(_scale: i32, _: u8, xs: [i32; 8]) -> i32 {
            lanes(_mm256_add_epi32(vector(&xs), vector(&xs))).iter().sum::<i32>() * _scale
        }
    };
}

kernel_with_callers_attribute!(
    /// Doubles the lanes, sums them and scales the sum.
    #[unsafe_target_feature("avx2")]
    scaled_double_sum
);

// ---------------------------------------------------------------------------
// `$t:tt` sequences: the feature string, the whole signature and the body.

macro_rules! from_tokens {
    (($($feature:tt)*) $($signature:tt)*) => {
        #[unsafe_target_feature($($feature)*)]
        $($signature)*
    };
}

from_tokens!(("avx2") pub fn tt_square(x: u32) -> u32 { x * x });
from_tokens!(("avx2,fma") pub fn tt_fused(a: f64, b: f64, c: f64) -> f64 {
    use core::arch::x86_64::{_mm_cvtsd_f64, _mm_fmadd_sd, _mm_set_sd};
    _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)))
});

// ---------------------------------------------------------------------------
// `$i:item`: a whole attributed function passed in, at top level and inside
// a module.

macro_rules! pass_item {
    ($i:item) => {
        $i
    };
}

pass_item! {
    #[unsafe_target_feature("avx2")]
    pub fn item_triple(x: i32) -> [i32; 8] {
        lanes(_mm256_mullo_epi32(_mm256_set1_epi32(x), _mm256_set1_epi32(3)))
    }
}

// The attribute written by the macro on an item handed in whole.
macro_rules! attribute_on_item {
    ($i:item) => {
        #[unsafe_target_feature("avx2")]
        $i
    };
}

attribute_on_item! {
    pub fn item_quadruple(x: i32) -> [i32; 8] {
        lanes(_mm256_mullo_epi32(_mm256_set1_epi32(x), _mm256_set1_epi32(4)))
    }
}

macro_rules! module_of_items {
    ($v:vis mod $m:ident { $($i:item)* }) => {
        #[unsafe_target_feature("avx2")]
        $v mod $m {
            $($i)*
        }
    };
}

module_of_items! {
    pub mod items {
        use super::{lanes, vector};
        use core::arch::x86_64::_mm256_add_epi32;

        pub fn doubled(x: [i32; 8]) -> [i32; 8] {
            lanes(_mm256_add_epi32(vector(&x), vector(&x)))
        }

        pub fn plain(x: i32) -> i32 {
            x + 1
        }
    }
}

// ---------------------------------------------------------------------------
// Impl blocks: `$path:path` as the trait, `$t:ty` as the self type,
// `$e:expr` in the self type's const argument, `$v:vis`, `$name:ident`,
// `$p:pat` and `$body:block` in the methods.

/// A kernel over a block of lanes.
pub trait Kernel {
    fn apply(&self, x: [i32; 8]) -> [i32; 8];
    fn scale(&self) -> i32;
}

/// Adds a constant to every lane.
pub struct AddConst(pub i32);

/// Multiplies every lane by `N`.
pub struct MulBy<const N: usize>;

// `self` is hygienic in `macro_rules!`: a body handed in can use the
// receiver only if the caller names it, here through `$s:ident`.
macro_rules! kernel_impl {
    ($trait_:path, $self_ty:ty, $s:ident, $p:pat, $apply:block, $scale:block) => {
        #[unsafe_target_feature("avx2")]
        impl $trait_ for $self_ty {
            fn apply(&$s, $p: [i32; 8]) -> [i32; 8] $apply
            fn scale(&$s) -> i32 $scale
        }
    };
}

kernel_impl!(Kernel, AddConst, self, x, {
    lanes(_mm256_add_epi32(vector(&x), _mm256_set1_epi32(self.0)))
}, { self.0 });
kernel_impl!(crate::Kernel, MulBy<{ 1 + 2 }>, self, mut x, {
    x = lanes(_mm256_mullo_epi32(vector(&x), _mm256_set1_epi32(self.scale())));
    x
}, { 3 });

macro_rules! inherent_impl {
    ($self_ty:ty, $e:expr, $v:vis fn $name:ident(&$s:ident, $p:pat) $body:block) => {
        #[unsafe_target_feature("avx2")]
        impl $self_ty {
            $v fn $name(&$s, $p: i32) -> [i32; $e] $body
        }
    };
}

inherent_impl!(AddConst, 4 * 2, pub fn splat(&self, x) {
    lanes(_mm256_add_epi32(_mm256_set1_epi32(x), _mm256_set1_epi32(self.0)))
});

// A trait path whose lifetimes are anonymous, inside its fragment (`&mut
// (&AddConst, ..)`): the local trait names them there, and `Self::Output`
// resolves.
macro_rules! sub_impl {
    ($trait_:path, $rhs:ty) => {
        #[unsafe_target_feature("avx2")]
        impl $trait_ for AddConst {
            type Output = [i32; 8];
            fn sub(self, rhs: $rhs) -> Self::Output {
                let base: Self::Output = [rhs.0 .0 + *rhs.1[0]; 8];
                lanes(_mm256_add_epi32(vector(&base), _mm256_set1_epi32(-self.0)))
            }
        }
    };
}

sub_impl!(core::ops::Sub<&mut (&AddConst, [&i32; 1])>, &mut (&AddConst, [&i32; 1]));

// Methods forwarded whole as `$i:item` into an attributed `impl`.
macro_rules! impl_of_items {
    ($self_ty:ty { $($i:item)* }) => {
        #[unsafe_target_feature("avx2")]
        impl $self_ty {
            $($i)*
        }
    };
}

impl_of_items!(AddConst {
    pub fn add_to(&self, x: [i32; 8]) -> [i32; 8] {
        lanes(_mm256_add_epi32(vector(&x), _mm256_set1_epi32(self.0)))
    }
    pub fn offset(&self) -> i32 {
        self.0
    }
});

// ---------------------------------------------------------------------------
// Specialised modules: the features as literal fragments, the module's
// visibility and name as fragments, its functions forwarded as items.

macro_rules! specialised {
    ($v:vis mod $m:ident for $($f:literal),* { $($i:item)* }) => {
        #[unsafe_target_feature_specialize($($f),*)]
        $v mod $m {
            $($i)*
        }
    };
}

specialised! {
    pub mod sum for "sse2", "avx2" {
        pub fn total(xs: &[i32]) -> i32 {
            xs.iter().sum()
        }

        // Only in the AVX2 copy: in the SSE2 one the intrinsic would need
        // `unsafe`, and the crate would not compile.
        #[for_target_feature("avx2")]
        pub fn splat(x: i32) -> [i32; 8] {
            super::lanes(core::arch::x86_64::_mm256_set1_epi32(x))
        }
    }
}

/// Loads eight lanes from a slice, which must hold at least eight.
#[unsafe_target_feature("avx2")]
pub fn load8(xs: &[i32]) -> [i32; 8] {
    assert!(xs.len() >= 8);
    // SAFETY: the slice holds at least eight i32s; the load is unaligned.
    lanes(unsafe { _mm256_loadu_si256(xs.as_ptr().cast()) })
}
