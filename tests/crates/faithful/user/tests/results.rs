#![cfg(target_arch = "x86_64")]

use faithful_user::outer::count::Count;
use faithful_user::unsized_types::{Bytes, Lane, Len, Measure};
use faithful_user::{outer, sized_types::Parse, sized_types::V, Lanes, Quiet};
use std::ffi::{CStr, OsStr};
use std::path::Path;
use std::rc::Rc;

#[test]
fn the_impls_own_trait_is_called() {
    assert_eq!(outer::twice(&outer::S(2)), 84);
    assert!([0u8, 0].none());
    assert!(![0u8, 3].none());
}

#[test]
fn another_crates_trait_named_by_path() {
    use ext::Sum;
    assert_eq!(Lanes([1, 2, 3, 4]).with_base(), 110);
    assert_eq!(Quiet.with_base(), 8);
}

#[test]
fn unsized_self_types() {
    assert_eq!(Bytes::new(&[1, 2, 3]).measure(), 6);
    assert_eq!(Path::new("a/b").measure(), 3);
    let c = CStr::from_bytes_with_nul(b"abcd\0").unwrap();
    assert_eq!(c.measure(), 4);
    assert_eq!(OsStr::new("xy").measure(), 2);
    let lane: &Lane = &[1.0, 2.0];
    assert_eq!(lane.measure(), 2);
    assert_eq!(<str as Measure>::boxed(Box::from("hello")), 5);
    assert_eq!(<str as Measure>::shared(Rc::from("hey")), 3);
    assert_eq!(<Lane as Measure>::boxed(vec![1.0f32; 3].into_boxed_slice()), 3);
    assert_eq!("abc".twice(), 6);
    assert_eq!([1u8, 2][..].len_of(), 2);
}

#[test]
fn sized_self_types() {
    assert_eq!(V::splat(-1), None);
    let v = V::splat(2).unwrap();
    assert_eq!(v + V([1, 2, 3, 4]), V([3, 4, 5, 6]));
    assert_eq!(v.pair(v).1, v);
    assert_eq!(v.lanes([1, 0, 0, 0]), [3, 2, 2, 2]);
    assert_eq!(v + &(&V([1, 2, 3, 4]), [&10]), V([13, 14, 15, 16]));
    assert_eq!(v.parse("abc", &|x| x), 5);
    use faithful_user::sized_types::{Marks, Tag};
    assert_eq!(Marks(&41).tag(), 42);
}

#[test]
fn nested_unsafe_fn() {
    let mut buf = [0u8; 3];
    faithful_user::fill(&mut buf);
    assert_eq!(buf, [1, 1, 1]);
}
