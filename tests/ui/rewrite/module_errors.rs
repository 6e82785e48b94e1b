//@ check-expand
// Under #[unsafe_target_feature] on a module, a function the rewriting
// refuses becomes one error at its own token, at any depth and in impl
// blocks, and everything else in the module is still rewritten and compiles:
// the uses below type-check against it (module_errors_resolve.rs shows that
// they resolve).
#[tfwrap::unsafe_target_feature("avx2")]
pub mod kernels {
    pub const fn refused() -> u32 { //~ ERROR 9: unsupported by #[unsafe_target_feature(...)]
        1
    }

    pub fn kept(x: u32) -> u32 {
        x + 1
    }

    pub struct Counter(pub u32);

    impl Counter {
        pub fn get(&self) -> u32 {
            self.0
        }

        #[must_use]
        pub async fn later(&self) {} //~ ERROR 13: unsupported by #[unsafe_target_feature(...)]
    }

    pub mod inner {
        pub extern "C" fn c_abi() {} //~ ERROR 13: unsupported by #[unsafe_target_feature(...)]

        pub fn deep() -> u32 {
            2
        }
    }

    pub const LIMIT: u32 = 3;
}

pub fn uses() -> u32 {
    kernels::kept(1) + kernels::Counter(2).get() + kernels::inner::deep() + kernels::LIMIT
}
