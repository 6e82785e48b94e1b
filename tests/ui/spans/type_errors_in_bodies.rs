// Errors inside a rewritten body point at the user's tokens: identifiers,
// literals, groups and raw identifiers keep their spans through the bridge.
#[tfwrap::unsafe_target_feature("avx2")]
pub fn free_function(x: u32, r#match: u64) -> u32 {
    let text: String = x; //~ ERROR 24: mismatched types
    let byte: u8 = "str"; //~ ERROR 20: mismatched types
    let pair: u8 = (1, [2, 3]); //~ ERROR 20: mismatched types
    let nested = || {
        let deep = [[(x, 'c')]];
        let c: char = deep[0][0].0; //~ ERROR 23: mismatched types
        c
    };
    let raw: u8 = r#match; //~ ERROR 19: mismatched types
    x + missing_name //~ ERROR 9: cannot find value `missing_name` in this scope
}

#[tfwrap::unsafe_target_feature("avx2")]
pub unsafe fn already_unsafe(p: *const u8) -> u8 {
    let wrong: bool = *p; //~ ERROR 23: mismatched types
    0
}

#[tfwrap::unsafe_target_feature_specialize("sse2")]
pub mod specialized {
    pub fn in_module(values: &[i32]) -> i64 {
        let total: i64 = values.iter().sum::<i32>(); //~ ERROR 26: mismatched types
        total
    }

    pub mod nested {
        pub fn deeper() -> &'static str {
            1.5f32 //~ ERROR 13: mismatched types
        }
    }
}
