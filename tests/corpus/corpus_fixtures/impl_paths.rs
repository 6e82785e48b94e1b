// edition: 2015
// Trait paths in every form, as libc writes them: the std corpus had none
// with a leading `::`.
impl ::std::error::Error for E {}
impl ::Copy for T {}
impl Clone for ::stat { fn clone(&self) -> ::stat { *self } }
impl<T> ::core::ops::Add<T> for <T as ::Tr>::A {}
unsafe impl ::Send for S {}
impl !::Sync for S {}
