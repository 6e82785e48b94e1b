#[unsafe_target_feature("avx2")]
fn nobody();
#[unsafe_target_feature("avx2")]
macro m() {}
#[unsafe_target_feature("avx2")]
impl const T for S {}
impl S {
    #[tfwrap::unsafe_target_feature("avx2")]
    fn declared();
}
