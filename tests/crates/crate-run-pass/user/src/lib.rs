//! The other crate's `stamp!`: here every `$crate` names
//! `tfwrap_crate_run_pass`, which this crate reaches under no name of its
//! own but `tfwrap_crate_run_pass` (and never as `tfwrap`).
//!
//! And `$crate` of two crates in one input of the attribute: `forward!`
//! hands this crate's `$crate::Scale` to the other crate's `stamp_pair!` and
//! `stamp_tr!`, which add `$crate` paths of their own. Each `$crate` must go
//! back as the one it came as; any other resolves in the wrong crate.
#![cfg(any(target_arch = "x86_64", target_arch = "x86"))]

tfwrap_crate_run_pass::stamp!();

/// A type of this crate, named by `forward!` as `$crate::Scale`.
#[derive(Debug, PartialEq, Eq, Clone, Copy)]
pub struct Scale(pub u32);

#[doc(hidden)]
pub use tfwrap_crate_run_pass as stamping;

/// `forward!(fn NAME)`: `stamp_pair!(NAME: $crate::Scale)`, wherever it is
/// invoked. `forward!(impl)`: `stamp_tr!($crate::Scale)`, which the orphan
/// rule allows only here.
#[macro_export]
macro_rules! forward {
    (fn $name:ident) => {
        $crate::stamping::stamp_pair!($name: $crate::Scale);
    };
    (impl) => {
        $crate::stamping::stamp_tr!($crate::Scale);
    };
}

forward!(fn pair_here);
forward!(impl);
