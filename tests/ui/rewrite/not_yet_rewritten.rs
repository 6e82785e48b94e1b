//@ check-expand
// impl blocks and modules are still rejected as a whole, at their first
// token, like the unsupported item kinds.
pub struct Counter(u32);

#[tfwrap::unsafe_target_feature("avx2")]
impl Counter { //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
    pub fn get(&self) -> u32 {
        self.0
    }
}

#[tfwrap::unsafe_target_feature("avx2")]
unsafe impl Send for Counter {} //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
pub mod kernels { //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
    pub fn sum(values: &[u32]) -> u32 {
        values.iter().sum()
    }
}

#[tfwrap::unsafe_target_feature("avx2")]
#[allow(unused)] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
mod attributed {}
