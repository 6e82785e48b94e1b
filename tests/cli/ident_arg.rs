// A feature written as an identifier.
pub struct Before;

    #[unsafe_target_feature(avx2)]
    pub fn f(x: u32) -> u32 { x }
