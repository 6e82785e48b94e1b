const É: u8 = 0; #[unsafe_target_feature(avx2)] fn f() {}
	#[unsafe_target_feature(x)] fn g() {}
