#[unsafe_target_feature(quote)]
fn f() {}
const S: &str = "tab	\"quoted\" é \\ ";
