// print(parse(lex(src))) gives back lex(src) exactly, token by token with
// kinds, texts, spacing and spans, for every item kind, type form and
// generics form; and each item is parsed as the kind it is.
#include <gtest/gtest.h>

#include "parse_support.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {
namespace {

using testing::printed;
using testing::Source;
using testing::token_difference;

// These spellings are what the `kinds` strings of the item cases are written in, so changing one
// means changing the cases too. Note that a type alias is plain "type". The switch has no default,
// which lets compilers that check enum switches warn when a new kind is added without a name.
std::string kind_name(OtherKind k) {
  switch (k) {
    case OtherKind::Const: return "const";
    case OtherKind::Enum: return "enum";
    case OtherKind::ExternCrate: return "extern_crate";
    case OtherKind::ForeignMod: return "foreign_mod";
    case OtherKind::Macro: return "macro";
    case OtherKind::Static: return "static";
    case OtherKind::Struct: return "struct";
    case OtherKind::Trait: return "trait";
    case OtherKind::TraitAlias: return "trait_alias";
    case OtherKind::TypeAlias: return "type";
    case OtherKind::Union: return "union";
    case OtherKind::Use: return "use";
  }
  // Reached only by a value that is none of the enumerators; it also gives the function a result
  // on every path.
  return "?";
}

// "raw" is what remains when an item is not a function, impl or module and `as_other` gives null.
// That is the result for forms kept as bare tokens, such as `fn f();` or `impl<T> const Tr for T
// {}`.
std::string kind_name(const Item& item) {
  if (item.kind() == Item::Kind::Fn) return "fn";
  if (item.kind() == Item::Kind::Impl) return "impl";
  if (item.kind() == Item::Kind::Mod) return "mod";
  if (const auto* other = item.as_other()) return kind_name(other->kind);
  return "raw";
}

struct ItemCase {
  const char* name;
  const char* source;
  const char* kinds;  // the top-level items' kinds, space-separated
  // GoogleTest finds this by argument-dependent lookup and uses it when it prints a parameter.
  // Without it the struct would be shown as a dump of its bytes.
  friend void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }
};

class ItemRoundTrip : public ::testing::TestWithParam<ItemCase> {};

// The source is parsed as a whole file, so one case can hold several items and also attributes of
// the file itself. Both checks at the end are needed, because each catches mistakes that the other
// lets through.
TEST_P(ItemRoundTrip, PrintsBackTheSameTokens) {
  const ItemCase& c = GetParam();
  Source src;
  const TokenStream tokens = src.lex(c.source);
  auto file = parse_file(tokens, src.call_site());
  // Must be fatal, since `*file` is read right after it. The message adds the position of the
  // error's first span, which helps in the longer sources.
  ASSERT_TRUE(file.ok()) << file.error().message << " at "
                         << testing::position(src, file.error().first);
  std::string kinds;
  // The separator goes before each item but the first, so three impls give "impl impl impl"
  // without a trailing space, and a file with no items gives the empty string that `empty_file`
  // expects.
  for (const Item& item : file->items) kinds += (kinds.empty() ? "" : " ") + kind_name(item);
  // Printing alone can't show that an item was understood: one kept as raw tokens would print back
  // perfectly. Comparing the kinds catches an item that has slipped into "raw" or into a
  // neighbouring kind.
  EXPECT_EQ(kinds, c.kinds);
  // `token_difference` returns a description of the mismatch and an empty string when there is
  // none. Comparing with "" therefore puts the description straight into the failure message.
  EXPECT_EQ(token_difference(tokens, printed(src, *file)), "");
}

// Only top-level items are counted, so `mod_inline` is a single "mod" although it holds a function
// and another module. Several cases mark a border between kinds: `fn f();` alone is raw, but `fn
// h();` within an impl leaves that impl an "impl"; `trait D: {}` is a trait while `trait A = B +
// C` is an alias; `macro_rules! m` is a macro but `macro m() {}` is raw; and `union!()`, `auto!()`
// and `default!{}` are macro calls, although those words can also open an item. A new case needs
// one word in `kinds` for each top-level item.
const ItemCase kItems[] = {
    // functions
    {.name = "fn_plain", .source = "fn f() {}", .kinds = "fn"},
    {.name = "fn_qualifiers",
     .source = R"(pub(crate) const async unsafe extern "C" fn f() -> u8 { 1 })",
     .kinds = "fn"},
    {.name = "fn_extern_no_abi", .source = "extern fn f() {}", .kinds = "fn"},
    {.name = "fn_generics_where",
     .source = "fn f<'a, T: Copy + 'a, const N: usize>(x: &'a [T; N]) -> T where T: Default { x[0] }",
     .kinds = "fn"},
    {.name = "fn_patterns",
     .source = "fn f(mut a: u8, ref b: u8, ref mut c: u8, d @ 1..=2: u8, _: u8, (e, f): (u8, u8),"
               " &g: &u8, [h, ..]: [u8; 2], S { i, .. }: S, T(j): T, (A | B): E, r#type: u8,) {}",
     .kinds = "fn"},
    {.name = "fn_param_attrs", .source = "fn f(#[cfg(x)] a: u8, #[a] #[b] _: u16) {}", .kinds = "fn"},
    {.name = "fn_variadic",
     .source = R"(unsafe extern "C" fn f(a: u8, #[a] args: ...) {} unsafe extern "C" fn g(x: u8, ...,) {})",
     .kinds = "fn fn"},
    {.name = "fn_inner_attrs",
     .source = "#[a] fn f() { #![allow(unused)] #![doc = \"x\"] let x = 1; }",
     .kinds = "fn"},
    {.name = "fn_doc_comments", .source = "/// one\n/** two */\nfn f() {}", .kinds = "fn"},
    {.name = "fn_impl_trait_return",
     .source = "fn f<'a, T>(x: impl Fn(u8) -> u8 + Send) -> impl Iterator<Item = &'a T> + use<'a, T> {}",
     .kinds = "fn"},
    {.name = "fn_never_return", .source = "fn f() -> ! { loop {} }", .kinds = "fn"},
    {.name = "fn_raw_name", .source = "fn r#match() {}", .kinds = "fn"},
    // impl blocks
    {.name = "impl_inherent", .source = "impl S { fn f(&self) {} }", .kinds = "impl"},
    {.name = "impl_receivers",
     .source = "impl<'a> S<'a> { fn a(self) {} fn b(mut self) {} fn c(&self) {} fn d(&mut self) {}"
               " fn e(&'a self) {} fn f(&'a mut self) {} fn g(self: Box<Self>) {}"
               " fn h(mut self: Pin<&mut Self>) {} fn i(#[a] &self, x: u8) {} }",
     .kinds = "impl"},
    {.name = "impl_trait_members",
     .source = "impl<T> Tr<T> for S<T> where T: Copy { #![allow(x)] const C: u8 = 1; pub type A<'a>"
               " = &'a T where T: 'a; m!(); n![]; o! {} fn f() {} pub default fn g() {}"
               " default type B = u8; fn h(); }",
     .kinds = "impl"},
    {.name = "impl_markers",
     .source = "unsafe impl Send for S {} default unsafe impl<T> Tr for T {} impl !Sync for S {}",
     .kinds = "impl impl impl"},
    {.name = "impl_paths",
     .source = "impl<T> ::core::ops::Add<T> for dyn Tr + Send {} impl<F: Fn() -> u8> Fn() for F {}",
     .kinds = "impl impl"},
    {.name = "impl_qualified_self", .source = "impl <S as Tr>::A {}", .kinds = "impl"},
    {.name = "impl_empty_generics", .source = "impl<> S {}", .kinds = "impl"},
    {.name = "impl_const_trait", .source = "impl<T> const Tr for T {}", .kinds = "raw"},
    {.name = "impl_const_inherent", .source = "const impl<T: [const] Tr> S<T> {}", .kinds = "raw"},
    // modules
    {.name = "mod_decl", .source = "mod m; pub mod n;", .kinds = "mod mod"},
    {.name = "mod_inline",
     .source = "#[a] pub unsafe mod m { #![allow(x)] fn f() {} mod n { struct S; } }",
     .kinds = "mod"},
    // other kinds
    {.name = "const_items",
     .source = "const X: u8 = 1; pub const _: () = (); const Y: [u8; 2] = { [1, 2] };"
               " const G<T>: usize = 3 where T: Sized;",
     .kinds = "const const const const"},
    {.name = "enum",
     .source = "enum E<T> where T: Copy { A(T), B { x: u8 }, C = 3 }",
     .kinds = "enum"},
    {.name = "extern_crate",
     .source = "extern crate alloc; extern crate std as s; pub extern crate self as me;",
     .kinds = "extern_crate extern_crate extern_crate"},
    {.name = "foreign_mod",
     .source = R"(extern "C" { fn f(x: u8, ...); static X: u8; } unsafe extern { safe fn g(); } extern {})",
     .kinds = "foreign_mod foreign_mod foreign_mod"},
    {.name = "macro_invocations",
     .source = "m!(a); a::b![x]; ::c::d! { x } macro_rules! m { () => {} }"
               " macro_rules! n ( () => {} ); macro_rules! o [ () => {} ];",
     .kinds = "macro macro macro macro macro macro"},
    {.name = "static", .source = "static X: u8 = 1; pub static mut Y: &str = \"\";", .kinds = "static static"},
    {.name = "structs",
     .source = "struct U; struct T(pub u8, pub(crate) u8) where u8: Copy;"
               " pub struct S<'a, T: 'a + ?Sized = u8> { x: &'a T } struct W<T> where T: Copy { x: T }",
     .kinds = "struct struct struct struct"},
    {.name = "traits",
     .source = "pub unsafe trait Tr<T>: Sized + Copy where T: Copy { fn f(&self); type A; }"
               " auto trait A {} unsafe auto trait B {} pub const trait C {} trait D: {}",
     .kinds = "trait trait trait trait trait"},
    {.name = "trait_alias", .source = "trait A = B + C where Self: Sized; trait E<T> = F<T>;",
     .kinds = "trait_alias trait_alias"},
    {.name = "type_aliases",
     .source = "type A<T> = Vec<T>; type B<T: Copy> where T: Default = T; pub type D<'a> = &'a dyn"
               " Fn(u8) -> u8; type E<T> = T where T: Copy; type F: Copy;",
     .kinds = "type type type type type"},
    {.name = "union", .source = "union U<T: Copy> { a: T, b: u8 }", .kinds = "union"},
    {.name = "use_trees",
     .source = "use a::b; use ::a::{b, c::{d as e, *}, self}; pub use a as _; use {a, b}; use a::*;",
     .kinds = "use use use use use"},
    {.name = "contextual_keywords_as_macros", .source = "union!(); auto!(); default!{}", .kinds = "macro macro macro"},
    // attributes
    {.name = "attribute_forms",
     .source = "#[inline] #[unsafe(no_mangle)] #[a::b = \"x\"] #[cfg_attr(x, y)] #[a[x]] #[a{x}]"
               " #[::c::d] fn f() {}",
     .kinds = "fn"},
    {.name = "file_inner_attributes", .source = "#![no_std] #![doc = \"x\"] fn f() {}", .kinds = "fn"},
    // raw-token items
    {.name = "decl_macro", .source = "macro m() {} pub macro n { () => {} }", .kinds = "raw raw"},
    {.name = "fn_without_body",
     .source = "fn f(); pub unsafe extern \"C\" fn g(x: u8) -> u8;",
     .kinds = "raw raw"},
    {.name = "empty_file", .source = "", .kinds = ""},
};

// Case names serve as test names, so they must be unique within the table and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Items, ItemRoundTrip, ::testing::ValuesIn(kItems),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypeCase {
  const char* name;
  const char* source;
  // The kind of the outermost type only. `&dyn Tr` is a Reference whatever it points to, and
  // `Box<dyn Fn() -> Vec<u8>>` is a Path although its argument is a trait object.
  TypeKind kind;
  friend void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }
};

class TypeRoundTrip : public ::testing::TestWithParam<TypeCase> {};

// Each type is parsed alone and must take the whole input, and again inside
// a signature, where it must stop before `{`.
TEST_P(TypeRoundTrip, ParsesAsItsKindAndPrintsBack) {
  // The same text is tried in two settings because a type has no end mark of its own: the parser
  // has to decide from the following token where it stops.
  const TypeCase& c = GetParam();
  Source src;
  const TokenStream tokens = src.lex(c.source);
  // The input is a cursor that `parse_type` moves forward, and it may succeed with tokens still
  // unread. That is why the position is checked separately afterwards.
  ParseInput in(tokens, src.call_site());
  auto ty = parse_type(in);
  ASSERT_TRUE(ty.ok()) << ty.error().message << " at " << testing::position(src, ty.error().first);
  // For `Tr + Send`, a parser that stopped after `Tr` would report success with `+ Send` left
  // over. This check names that failure directly, before the token comparison shows it as a
  // difference.
  EXPECT_TRUE(in.at_end()) << "type stopped early";
  EXPECT_EQ(ty->kind, c.kind);
  EXPECT_EQ(token_difference(tokens, printed(src, *ty)), "");

  // The type is used twice, once ended by `)` and once by the body's `{`; for `u8` the text is `fn
  // f(x: u8) -> u8 {}`. The second place is the harder one for `m!{}`, which gives `-> m!{} {}`:
  // the type must take the first braces and leave the second pair as the body.
  const std::string fn = std::string("fn f(x: ") + c.source + ") -> " + c.source + " {}";
  const TokenStream fn_tokens = src.lex(fn);
  auto item = parse_item(fn_tokens, src.call_site());
  // Fatal because the item is dereferenced in the next comparison.
  ASSERT_TRUE(item.ok()) << item.error().message;
  // If the type took too much or too little, the signature around it would fail to parse or print
  // differently. The kind was already checked on the type alone and is not looked at again here.
  EXPECT_EQ(token_difference(fn_tokens, printed(src, *item)), "");
}

// Small differences decide the kind. `()` and `(u8,)` are tuples but `(u8)` is a Paren; `[u8]` is
// a Slice and `[u8; 4]` an Array. After a `for<'a>` binder, `fn` makes a BareFn and `Fn` a
// TraitObject. A lone path such as `u8` is a Path, while `Tr + Send` is a TraitObject even without
// `dyn`, because of the `+`. `m!(x)` is a Macro and not a path followed by something else. Since
// each text is also placed in a signature, a new case has to be valid both as a parameter type and
// as a return type.
const TypeCase kTypes[] = {
    {.name = "ident", .source = "u8", .kind = TypeKind::Path},
    {.name = "global_path", .source = "::std::vec::Vec<u8>", .kind = TypeKind::Path},
    {.name = "turbofish_path", .source = "Vec::<u8>", .kind = TypeKind::Path},
    {.name = "nested_generics", .source = "Vec<Vec<Vec<u8>>>", .kind = TypeKind::Path},
    {.name = "qualified", .source = "<T as Tr>::A", .kind = TypeKind::Path},
    {.name = "qualified_no_trait", .source = "<T>::A::B", .kind = TypeKind::Path},
    {.name = "qualified_nested", .source = "<<T as A>::B as C<u8>>::D", .kind = TypeKind::Path},
    {.name = "generic_arg_forms",
     .source = "Tr<'a, T, 3, { N + 1 }, -1, 'c', Item = u8, Output<'b> = T, Item: Copy + 'a, N = 3>",
     .kind = TypeKind::Path},
    {.name = "fn_sugar", .source = "Fn(u8, u16) -> u32", .kind = TypeKind::Path},
    {.name = "fn_sugar_unit", .source = "FnMut()", .kind = TypeKind::Path},
    {.name = "fn_sugar_arrow_in_args", .source = "Box<dyn Fn() -> Vec<u8>>", .kind = TypeKind::Path},
    {.name = "return_type_notation", .source = "Tr<method(..): Send>", .kind = TypeKind::Path},
    {.name = "self_paths", .source = "Self", .kind = TypeKind::Path},
    {.name = "crate_path", .source = "crate::a::B<super::C>", .kind = TypeKind::Path},
    {.name = "reference", .source = "&u8", .kind = TypeKind::Reference},
    {.name = "reference_lifetime_mut", .source = "&'a mut [u8]", .kind = TypeKind::Reference},
    {.name = "double_reference", .source = "&&T", .kind = TypeKind::Reference},
    {.name = "reference_dyn", .source = "&dyn Tr", .kind = TypeKind::Reference},
    {.name = "pointer_const", .source = "*const u8", .kind = TypeKind::Pointer},
    {.name = "pointer_mut_nested", .source = "*mut *const T", .kind = TypeKind::Pointer},
    {.name = "slice", .source = "[u8]", .kind = TypeKind::Slice},
    {.name = "array", .source = "[u8; 4]", .kind = TypeKind::Array},
    {.name = "array_expr_len", .source = "[T; N * 2 + size_of::<u8>()]", .kind = TypeKind::Array},
    {.name = "array_nested", .source = "[[u8; 2]; { 3 }]", .kind = TypeKind::Array},
    {.name = "unit", .source = "()", .kind = TypeKind::Tuple},
    {.name = "one_tuple", .source = "(u8,)", .kind = TypeKind::Tuple},
    {.name = "tuple", .source = "(u8, Vec<u16>, (),)", .kind = TypeKind::Tuple},
    {.name = "paren", .source = "(u8)", .kind = TypeKind::Paren},
    {.name = "paren_dyn_plus", .source = "(dyn Tr + Send)", .kind = TypeKind::Paren},
    {.name = "bare_fn", .source = "fn()", .kind = TypeKind::BareFn},
    {.name = "bare_fn_ret", .source = "fn(u8) -> u8", .kind = TypeKind::BareFn},
    {.name = "bare_fn_full",
     .source = R"(unsafe extern "C" fn(x: u8, _: u16, #[a] y: u32, ...) -> u8)",
     .kind = TypeKind::BareFn},
    {.name = "bare_fn_for", .source = "for<'a> fn(&'a u8) -> &'a u8", .kind = TypeKind::BareFn},
    {.name = "bare_fn_returns_fn", .source = "fn() -> fn() -> u8", .kind = TypeKind::BareFn},
    {.name = "impl_trait", .source = "impl Tr", .kind = TypeKind::ImplTrait},
    {.name = "impl_bounds", .source = "impl Tr + Send + 'a", .kind = TypeKind::ImplTrait},
    {.name = "impl_fn_plus", .source = "impl Fn(u8) -> u8 + Send", .kind = TypeKind::ImplTrait},
    {.name = "impl_precise_capture", .source = "impl Sized + use<'a, T>", .kind = TypeKind::ImplTrait},
    {.name = "impl_paren_bound", .source = "impl (Tr) + ?Sized", .kind = TypeKind::ImplTrait},
    {.name = "dyn", .source = "dyn Tr", .kind = TypeKind::TraitObject},
    {.name = "dyn_bounds", .source = "dyn Tr<u8> + Send + 'static", .kind = TypeKind::TraitObject},
    {.name = "dyn_for", .source = "dyn for<'a> Fn(&'a u8)", .kind = TypeKind::TraitObject},
    {.name = "dyn_const_bounds", .source = "dyn ~const Tr + [const] U + const V", .kind = TypeKind::TraitObject},
    {.name = "bare_for_2015", .source = "for<'a> Fn(&'a u8) + Send", .kind = TypeKind::TraitObject},
    {.name = "bare_trait_object_2015", .source = "Tr + Send", .kind = TypeKind::TraitObject},
    {.name = "never", .source = "!", .kind = TypeKind::Never},
    {.name = "infer", .source = "_", .kind = TypeKind::Infer},
    {.name = "macro_paren", .source = "m!(x)", .kind = TypeKind::Macro},
    {.name = "macro_path_bracket", .source = "a::m![x]", .kind = TypeKind::Macro},
    {.name = "macro_brace", .source = "m!{}", .kind = TypeKind::Macro},
};

// The names follow the same rule as for the items: unique within the table, with no spaces or
// punctuation other than underscores.
INSTANTIATE_TEST_SUITE_P(Types, TypeRoundTrip, ::testing::ValuesIn(kTypes),
                         [](const auto& info) { return std::string(info.param.name); });

struct GenericsCase {
  const char* name;
  const char* source;  // an item holding the generics form
  // Makes a failing case show its short name in the log instead of the bytes of its two pointers.
  friend void PrintTo(const GenericsCase& c, std::ostream* os) { *os << c.name; }
};

class GenericsRoundTrip : public ::testing::TestWithParam<GenericsCase> {};

// Generics can't stand alone, so each case wraps them in a function, struct or type alias. The
// item is only a carrier here, which is why the tokens are compared and the item's kind is left to
// the ItemRoundTrip cases.
TEST_P(GenericsRoundTrip, PrintsBackTheSameTokens) {
  Source src;
  const TokenStream tokens = src.lex(GetParam().source);
  auto item = parse_item(tokens, src.call_site());
  // Stops the test before `*item` is used, and reports where in the source the parser gave up.
  ASSERT_TRUE(item.ok()) << item.error().message << " at "
                         << testing::position(src, item.error().first);
  // The comparison is made against all lexed tokens, so a bound, default or comma that the parser
  // accepts but doesn't store shows up as a difference.
  EXPECT_EQ(token_difference(tokens, printed(src, *item)), "");
}

// Empty and trailing parts must survive as written: `'c:` and `U:` have a colon but no bounds, and
// `<'a, T,>` keeps its last comma. Closing brackets may touch other signs: in `Tr = Vec<u8>>()`
// the first `>` closes `Vec` and the second the parameter list, and in `type A<T>= u8;` the `>`
// ends the generics while `=` starts the definition. A where clause has to stop at whatever its
// item continues with, which is `{` for a function, `;` for a tuple struct and `=` for a type
// alias.
const GenericsCase kGenerics[] = {
    {.name = "lifetime_bounds", .source = "fn f<'a, 'b: 'a + 'c, 'c:>() {}"},
    {.name = "type_param_bounds",
     .source = "fn f<T: ?Sized + Copy + 'static + for<'x> Fn(&'x u8) -> u8, U:, V = u8, W: Tr = Vec<u8>>() {}"},
    {.name = "const_bounds", .source = "fn f<T: ~const Tr + const U + [const] V + async Fn()>() {}"},
    {.name = "paren_bound", .source = "fn f<T: (Tr) + (?Sized)>() {}"},
    {.name = "const_params",
     .source = "struct S<const N: usize = 3, const M: i8 = -1, const K: usize = { 1 + 1 }, const B: bool = true>;"},
    {.name = "param_attributes", .source = "fn f<#[cfg(x)] 'a, #[a] T, #[b] #[c] const N: u8>() {}"},
    {.name = "trailing_comma", .source = "fn f<'a, T,>() {}"},
    {.name = "where_clause",
     .source = "fn f<'a, 'b, T>() where for<'x> T: Fn(&'x u8), 'a: 'b, [u8; 4]: Sized, T::A: Copy,"
               " <T as Tr>::B: Send, Vec<T>: Clone {}"},
    {.name = "where_ends_before_semi", .source = "struct S<T>(T) where T: Copy;"},
    {.name = "where_ends_before_eq", .source = "type A<T> where T: Copy = T;"},
    {.name = "binder_non_lifetime", .source = "fn f() where for<T> T: Tr {}"},
    {.name = "arrow_in_bound_args", .source = "fn f<F: Fn() -> Box<dyn Fn(u8) -> u8>>() where F: Copy {}"},
    {.name = "shift_closes", .source = "fn f() -> Vec<Vec<u8>> where Vec<Vec<u8>>: Copy {}"},
    {.name = "ge_after_generics", .source = "type A<T>= u8;"},
};

// `GenericsRoundTrip` gets one test for each entry of the table, so adding an entry is enough to
// have it run.
INSTANTIATE_TEST_SUITE_P(Generics, GenericsRoundTrip, ::testing::ValuesIn(kGenerics),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tfwrap
