//! Counted by --stats.
use std::fmt;

pub struct S(u8);

fn free() {}

mod inner {
    pub enum E { A }
    impl super::S {
        const C: u8 = 1;
        type T = u8;
        pub fn get(&self) -> u8 { self.0 }
    }
    mod deeper {
        static X: u8 = 0;
    }
}

macro_rules! m { () => {}; }
