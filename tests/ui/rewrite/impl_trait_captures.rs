//@ edition: 2021
// An inherent method's `impl Trait` keeps the capture rules of the method as
// written: the body moves into a sibling method with the same signature, so
// an `impl Trait` that leaves out the lifetime of `&self` compiles before
// edition 2024 too, as without the attribute. A trait impl's method is fine
// as well (its `impl Trait` is a trait's), and so is one that captures the
// lifetime.
pub struct Numbers(pub Vec<u32>);

#[tfwrap::unsafe_target_feature("avx2")]
impl Numbers {
    pub fn evens(&self) -> impl Iterator<Item = u32> {
        let n = self.0.len() as u32;
        (0..n).filter(|x| x % 2 == 0)
    }

    pub fn borrowed(&self) -> impl Iterator<Item = &u32> + '_ {
        self.0.iter()
    }
}

// The result borrows nothing: it outlives the numbers.
pub fn evens_of(numbers: Vec<u32>) -> impl Iterator<Item = u32> {
    Numbers(numbers).evens()
}
