//@ check-expand
// Only functions, impl blocks and modules can carry the attribute. Any other
// item is replaced by one error at its first token: the `#` of the first
// attribute left on it (rustc hands the macro the attributes written before
// it too), else its visibility, else its keyword.
#[tfwrap::unsafe_target_feature("avx2")]
const LIMIT: u32 = 4; //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
enum Choice { //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
    Left,
    Right,
}

#[tfwrap::unsafe_target_feature("avx2")]
extern crate core; //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
extern "C" { //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
    fn abs(x: i32) -> i32;
}

#[tfwrap::unsafe_target_feature("avx2")]
thread_local! { //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
    static COUNTER: u32 = 0;
}

#[tfwrap::unsafe_target_feature("avx2")]
macro_rules! twice { //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
    ($x:expr) => {
        $x * 2
    };
}

#[tfwrap::unsafe_target_feature("avx2")]
static TABLE: [u8; 2] = [1, 2]; //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
struct Point { //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
    x: f32,
}

#[tfwrap::unsafe_target_feature("avx2")]
trait Shape { //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
    fn area(&self) -> f32;
}

#[tfwrap::unsafe_target_feature("avx2")]
type Pair = (u8, u8); //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
union Bits { //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
    int: u32,
    float: f32,
}

#[tfwrap::unsafe_target_feature("avx2")]
use core::mem::size_of; //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

// Where the error lands.
#[tfwrap::unsafe_target_feature("avx2")]
pub struct Public; //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[tfwrap::unsafe_target_feature("avx2")]
#[derive(Clone, Copy)] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
pub struct Derived;

#[tfwrap::unsafe_target_feature("avx2")]
/// A doc comment is an attribute as well.
pub enum Documented {}
//~^^ ERROR 1: unsupported by #[unsafe_target_feature(...)]

#[allow(dead_code)] //~ ERROR 1: unsupported by #[unsafe_target_feature(...)]
#[tfwrap::unsafe_target_feature("avx2")]
struct AttributeBefore;

pub mod inner {
    #[tfwrap::unsafe_target_feature("avx2")]
    pub(crate) static NESTED: u8 = 0; //~ ERROR 5: unsupported by #[unsafe_target_feature(...)]

    #[tfwrap::unsafe_target_feature("avx2")]
    pub(super) const NESTED_CONST: u8 = 0; //~ ERROR 5: unsupported by #[unsafe_target_feature(...)]
}
