// Punctuation inside macro_rules! bodies, spaced every way the lexer tells
// apart: the text printer must give each token back its spacing.
macro_rules! spacing {
    ($colons:tt $langle:tt $($dup:tt)*) :: < $($rest:tt)* => {};
    ($a:tt) ::< $b:tt => {};
    ($a:tt) :: * => { a::* };
    ($a:tt) : : < => { $a:: <T> };
    ($a:tt) - > = > < - . . . .. ..= => {};
    ($a:tt) & & | | < < > > << >> <<= >>= => {};
    ($a:tt) # ! [x] #![x] # [x] => {};
    ($a:tt) $ $a $$ $ a => {};
    (@ $a:tt) 'b '_ => { &'a T };
    ($a:tt) ; ; , , ? ? ~ ~ => {};
    ($a:tt) : ::a : :: => {};
}

use ::std::{fmt, io::*};
fn f() -> Vec<Vec<u8>> { let _ = a::<u8>::b::<Vec<u8>>(); x.0 . 1; 1 . 0; Vec::new() }
