// Feature strings forwarded by `macro_rules!` arrive in invisible groups. A
// group holding one string literal is one (`$f:literal`, or `$f:expr` bound
// to a literal); an expression that merely starts with one is rejected at
// the expression, by both macros.
macro_rules! with_feature {
    ($f:expr, $name:ident) => {
        #[tfwrap::unsafe_target_feature($f)] //~ ERROR 41: expected string literal
        pub fn $name() {}
    };
}

macro_rules! specialized {
    ($f:expr, $name:ident) => {
        #[tfwrap::unsafe_target_feature_specialize("sse2", $f)] //~ ERROR 60: expected string literal
        pub mod $name {}
    };
}

with_feature!("avx2", literal);
with_feature!("avx2".trim(), method_call);
specialized!("avx2", specialized_literal);
specialized!("avx2".trim(), specialized_method_call);
