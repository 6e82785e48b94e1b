//@ edition: 2024
// In edition 2024 a method's `impl Trait` captures every lifetime in scope,
// and the sibling method that holds the body has the same signature, so the
// method form compiles (see rewrite/impl_trait_captures.rs for the earlier
// editions).
pub struct Numbers(pub Vec<u32>);

#[tfwrap::unsafe_target_feature("avx2")]
impl Numbers {
    pub fn evens(&self) -> impl Iterator<Item = u32> {
        let n = self.0.len() as u32;
        (0..n).filter(|x| x % 2 == 0)
    }
}
