//@ edition: 2021
// FIXME: the local trait declares the inner method, and a trait method's
// `impl Trait` captures every lifetime in scope, as the user's does only
// from edition 2024 on. Before it, an inherent method whose `impl Trait`
// leaves out the lifetime of `&self` gets E0700 at the attribute, although
// it compiles without the attribute. A trait impl's method is fine (its
// `impl Trait` is a trait's too), and so is one that captures the lifetime.
pub struct Numbers(pub Vec<u32>);

#[tfwrap::unsafe_target_feature("avx2")] //~ ERROR 1: hidden type for `impl Iterator<Item = u32>` captures lifetime that does not appear in bounds
impl Numbers {
    pub fn evens(&self) -> impl Iterator<Item = u32> {
        let n = self.0.len() as u32;
        (0..n).filter(|x| x % 2 == 0)
    }

    pub fn borrowed(&self) -> impl Iterator<Item = &u32> + '_ {
        self.0.iter()
    }
}
