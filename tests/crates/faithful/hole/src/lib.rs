//! Must not compile: the body of a safe function reads through a raw pointer
//! by way of another crate's macro, without any `unsafe`, in a crate that
//! forbids unsafe code. rustc reports no lint inside another crate's macro,
//! so only a safe inner function catches it (E0133).
#![forbid(unsafe_code)]

#[tfwrap::unsafe_target_feature("sse2")]
pub fn read(addr: usize) -> u8 {
    ext::peek!(addr)
}
