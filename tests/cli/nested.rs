mod outer {
    pub mod inner {
        #[tfwrap::unsafe_target_feature(avx2)]
        fn deep() {}
    }
    fn body() {
        #[unsafe_target_feature(sse2)]
        fn in_body() {}
    }
    impl S {
        #[::tfwrap::unsafe_target_feature(fma)]
        fn method(&self) {}
    }
}
