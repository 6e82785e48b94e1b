#[other::unsafe_target_feature(avx2)]
fn a() {}
#[::unsafe_target_feature(avx2)]
fn b() {}
trait T {
    #[unsafe_target_feature(avx2)]
    fn in_trait() {}
}
