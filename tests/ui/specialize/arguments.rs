//@ check-expand
// The arguments of #[unsafe_target_feature_specialize]: feature strings and
// `conditional("feature", predicate)`, separated by commas. Each fault
// replaces the whole module with one error: at the offending token, at the
// closing parenthesis of `conditional(...)` when its content ends too early,
// and at the call site when the list itself does.
use tfwrap::unsafe_target_feature_specialize;

#[unsafe_target_feature_specialize(sse2)] //~ ERROR 36: expected string literal
pub mod identifier {}

#[unsafe_target_feature_specialize("sse2", b"avx2")] //~ ERROR 44: expected string literal
pub mod byte_string {}

#[unsafe_target_feature_specialize("sse2",, "avx2")] //~ ERROR 43: expected string literal
pub mod doubled_comma {}

#[unsafe_target_feature_specialize("sse2" "avx2")] //~ ERROR 43: expected `,`
pub mod missing_comma {}

#[unsafe_target_feature_specialize(("sse2"))] //~ ERROR 36: expected string literal
pub mod parenthesised_string {}

#[unsafe_target_feature_specialize(Conditional("avx512f", always))] //~ ERROR 36: expected string literal
pub mod keyword_is_case_sensitive {}

#[unsafe_target_feature_specialize("sse2", conditional)] //~ ERROR 1: unexpected end of input, expected parentheses
pub mod conditional_without_parentheses {}

#[unsafe_target_feature_specialize(conditional["avx512f", always])] //~ ERROR 47: expected parentheses
pub mod conditional_with_brackets {}

#[unsafe_target_feature_specialize(conditional())] //~ ERROR 48: unexpected end of input, expected string literal
pub mod conditional_empty {}

#[unsafe_target_feature_specialize(conditional("avx512f"))] //~ ERROR 57: expected `,`
pub mod conditional_without_predicate {}

#[unsafe_target_feature_specialize(conditional("avx512f" always))] //~ ERROR 58: expected `,`
pub mod conditional_missing_comma {}

#[unsafe_target_feature_specialize(conditional(avx512f, always))] //~ ERROR 48: expected string literal
pub mod conditional_identifier {}

pub mod nested {
    #[tfwrap::unsafe_target_feature_specialize("sse2", conditional)] //~ ERROR 5: unexpected end of input, expected parentheses
    pub mod deeper {}
}
