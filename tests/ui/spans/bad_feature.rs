// rustc's "not valid" error for a feature string lands on the string, as for
// a hand-written #[target_feature]: the generated `enable` and `=` carry the
// string's span. A space inside a feature stays, so rustc names the string
// as written. The errors are rustc's own, so no `check-expand`.
#[tfwrap::unsafe_target_feature("avx2 fma")] //~ ERROR 33: the feature named `avx2 fma` is not valid for this target
pub fn free() {}

#[tfwrap::unsafe_target_feature("sse2, no_such_feature")] //~ ERROR 33: the feature named `no_such_feature` is not valid for this target
pub unsafe fn marked() {}

pub struct S;

#[tfwrap::unsafe_target_feature("no_such_feature")] //~ ERROR 33: the feature named `no_such_feature` is not valid for this target
impl S {
    pub fn method(&self) {}
}
