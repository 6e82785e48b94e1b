struct S;
impl S {
    #[unsafe_target_feature("avx2")]
    fn m(&self) -> u8 { 0 }
    #[unsafe_target_feature("avx2")]
    fn new() -> S { S }
}
