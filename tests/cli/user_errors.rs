::core::compile_error! { "written by hand" }
::core::panic! { "not an error" }
fn f() { let _ = (::core::compile_error! { "inside a body" }); }
mod m { ::core::compile_error! { r"raw \n message" } }
::std::compile_error! { "another crate" }
::core::compile_error! { "two", "literals" }
::core::compile_error! { 42 }
