// The other half of module_errors.rs. After an error from a macro, rustc
// stays silent about paths that do not resolve, so a use of an item that
// went missing would pass unnoticed. A type error names what it found, so
// each expected error below shows that its item is there beside the
// refused function, rewritten to the same signature. The errors are rustc's
// own, so no `check-expand`.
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
    }

    pub mod inner {
        pub fn deep() -> u32 {
            2
        }
    }
}

pub fn uses() {
    let _: () = kernels::kept; //~ ERROR 17: mismatched types
    let _: () = kernels::Counter::get; //~ ERROR 17: mismatched types
    let _: () = kernels::inner::deep; //~ ERROR 17: mismatched types
}
