#[unsafe_target_feature]
#[unsafe_target_feature(first)]
fn both() {}
#[unsafe_target_feature(second)]
#[unsafe_target_feature]
fn swapped() {}
#[unsafe_target_feature]
mod m {
    #[unsafe_target_feature(inside)]
    fn never_reached() {}
}
