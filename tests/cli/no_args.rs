#[unsafe_target_feature]
fn f() {}
