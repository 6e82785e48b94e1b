//! A library for the crates beside it: a trait they implement by path, and
//! a macro whose expansion dereferences a raw pointer.

/// Implemented by the other crates as `ext::Sum`, never imported.
pub trait Sum {
    const BASE: u32;
    fn total(&self) -> u32;
    fn with_base(&self) -> u32;
}

/// Reads the byte at `addr`: the expansion is an unsafe operation, which
/// rustc's lints never see in the caller's crate.
#[macro_export]
macro_rules! peek {
    ($addr:expr) => {
        *($addr as *const u8)
    };
}
