// A group that passes through the macros unchanged keeps the spans of its
// delimiters: a parse error at a closing delimiter points at that delimiter,
// not at the whole group.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn free_function(x: u32) -> u32 {
    let y = [x, x + ]; //~ ERROR 21: expected expression, found `]`
    y[0]
}

#[tfwrap::unsafe_target_feature_specialize("sse2")]
pub mod specialized {
    pub fn in_module(x: u32) -> u32 {
        let y = x * (2 + ); //~ ERROR 26: expected expression, found `)`
        y
    }
}
