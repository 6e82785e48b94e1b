// The Rust item syntax tree. Every node keeps the tokens it consumed, so
// printing a node back yields the same tokens, spans and order.
//
// Parts the macros only copy and print (types, bounds, expressions, the
// bodies of most items) are held as the exact token range they were parsed
// from, after the parser has checked their grammar and found their end.
#pragma once

#include <optional>
#include <vector>

#include "syntax/stream.hpp"

// The tree is moved, never copied: a rewriter consumes the node it is
// given, and a second tree of the same tokens is parsed again (each copy of
// a specialised module). The move and destruction of the larger nodes are
// defined once, in tree.cpp, instead of inline in every file that moves a
// node: inline, every translation unit compiled them again (a node holds
// several streams, vectors and optionals, or a union of nodes). Nodes
// built with designated initializers keep the implicit ones, as aggregates.
//
// A node that is one of several kinds (Item, ImplMember, GenericParam,
// FnParam) is a tagged union written out: a `kind()`, an `as_...()`
// accessor per kind that gives the node or nullptr, and all of its special
// members out of line. A std::variant there brought its visitation
// machinery into every translation unit that moved, copied or destroyed one.
#define TFW_NODE_MEMBERS(Node)                       \
  Node() = default;                                  \
  Node(const Node&) = delete;                        \
  Node(Node&&) noexcept;                             \
  Node& operator=(const Node&) = delete;             \
  Node& operator=(Node&&) noexcept = default;        \
  ~Node()

/// The nodes that declare their special members with TFW_NODE_MEMBERS, for
/// tree.cpp, which defines them. The tagged unions define theirs by hand
/// there.
#define TFW_TREE_NODES(X)                                                    \
  X(Path) X(Attribute) X(LifetimeParam) X(TypeParam) X(ConstParam)           \
  X(Generics) X(Pattern) X(Receiver) X(TypedParam)                           \
  X(Variadic) X(Signature) X(ImplTraitPart) X(ImplItem)                      \
  X(ModItem) X(File)

namespace tfwrap {

// ---------------------------------------------------------------- paths

/// One path segment: `Vec`, `Vec::<T>`, `Fn(u8) -> u8`.
struct PathSegment {
  Token ident;
  /// The arguments as written (`<T>`, `::<T>` or `(u8) -> u8`), or empty.
  TokenStream arguments;
};

/// A path: `::std::vec::Vec<T>`.
struct Path {
  TFW_NODE_MEMBERS(Path);
  bool leading_colon = false;
  std::vector<PathSegment> segments;
  /// The whole path as written.
  TokenStream tokens;
};

// ---------------------------------------------------------------- attributes

enum class AttrStyle : unsigned char { Outer, Inner };
/// `#[a::b]`, `#[a::b(...)]` (any delimiter), `#[a::b = ...]`.
enum class AttrForm : unsigned char { Path, List, NameValue };

/// An attribute: `#[inline]`, `#![allow(x)]`, `#[doc = "..."]`.
struct Attribute {
  TFW_NODE_MEMBERS(Attribute);
  AttrStyle style = AttrStyle::Outer;
  AttrForm form = AttrForm::Path;
  Token pound;
  std::optional<Token> bang;  // inner attributes
  /// The bracket group, head first, as written (its content included).
  TokenStream brackets;
  /// The path inside the brackets (`unsafe(...)` wrappers are not unwrapped).
  Path path;
  /// List form: the group after the path, head first. Empty otherwise.
  TokenStream list;
  /// Name-value form: the tokens after `=`. Empty otherwise.
  TokenStream value;

  [[nodiscard]] SpanId span() const { return pound.span; }
  /// The content of the list-form group.
  [[nodiscard]] TokenStream list_content() const {
    return list.empty() ? TokenStream() : list.group_content(0);
  }
};

using Attributes = std::vector<Attribute>;

// ---------------------------------------------------------------- types etc.

enum class TypeKind : unsigned char {
  Path,        // Vec<T>, <T as Tr>::A (qualified)
  Reference,   // &'a mut T
  Pointer,     // *const T
  Slice,       // [T]
  Array,       // [T; N]
  Tuple,       // (A, B), ()
  Paren,       // (T)
  BareFn,      // unsafe extern "C" fn(u8) -> u8, for<'a> fn(&'a u8)
  ImplTrait,   // impl A + B
  TraitObject, // dyn A + B, or a bare `A + B` in edition 2015
  Never,       // !
  Infer,       // _
  Macro,       // m!(...)
  Group,       // an invisible-delimited group
};

/// A type, checked against the type grammar and kept as written.
struct Type {
  TypeKind kind = TypeKind::Path;
  TokenStream tokens;
};

/// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`, or nothing;
/// also any of these inside an invisible group (`$v:vis`), kept in `tokens`.
struct Visibility {
  enum class Kind : unsigned char { Inherited, Public, Restricted };
  Kind kind = Kind::Inherited;
  TokenStream tokens;
};

// ---------------------------------------------------------------- generics

/// `#[a] 'a: 'b + 'c`
struct LifetimeParam {
  TFW_NODE_MEMBERS(LifetimeParam);
  Attributes attrs;
  /// The lifetime as written: `'a`, or the invisible group of a
  /// `$l:lifetime` fragment around it.
  TokenStream lifetime;
  /// The lifetime's two tokens, inside the group if there is one.
  Token apostrophe;
  Token name;
  /// `: 'b + 'c` as written, or empty.
  TokenStream bounds;
};

/// `#[a] T: Bound + ?Sized = Default`
struct TypeParam {
  TFW_NODE_MEMBERS(TypeParam);
  Attributes attrs;
  Token name;
  /// `:` and the bounds as written, or empty.
  TokenStream bounds;
  /// `= Type` as written, or empty.
  TokenStream default_value;
};

/// `#[a] const N: usize = 3`
struct ConstParam {
  TFW_NODE_MEMBERS(ConstParam);
  Attributes attrs;
  Token const_kw;
  Token name;
  Token colon;
  Type ty;
  /// `= expr` as written, or empty.
  TokenStream default_value;
};

/// A generic parameter of one of the three kinds, and the comma after it.
class GenericParam {
 public:
  enum class Kind : unsigned char { Lifetime, Type, Const };

  /// An empty parameter of `kind`, for the parser to fill in place.
  explicit GenericParam(Kind kind);
  GenericParam(const GenericParam& other) = delete;
  GenericParam(GenericParam&& other) noexcept;
  GenericParam& operator=(const GenericParam& other) = delete;
  GenericParam& operator=(GenericParam&& other) noexcept;
  ~GenericParam();

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const LifetimeParam* as_lifetime() const {
    return kind_ == Kind::Lifetime ? &lifetime_ : nullptr;
  }
  [[nodiscard]] const TypeParam* as_type() const { return kind_ == Kind::Type ? &type_ : nullptr; }
  [[nodiscard]] const ConstParam* as_const() const {
    return kind_ == Kind::Const ? &const_ : nullptr;
  }
  [[nodiscard]] LifetimeParam* as_lifetime() {
    return kind_ == Kind::Lifetime ? &lifetime_ : nullptr;
  }
  [[nodiscard]] TypeParam* as_type() { return kind_ == Kind::Type ? &type_ : nullptr; }
  [[nodiscard]] ConstParam* as_const() { return kind_ == Kind::Const ? &const_ : nullptr; }

  /// The comma written after this parameter, if any.
  std::optional<Token> comma;

 private:
  Kind kind_;
  union {
    LifetimeParam lifetime_;
    TypeParam type_;
    ConstParam const_;
  };
};

/// `where T: Copy, 'a: 'b,` as written, `where` included.
struct WhereClause {
  TokenStream tokens;
};

/// `<'a, T: Copy, const N: usize>` and an optional where clause.
struct Generics {
  TFW_NODE_MEMBERS(Generics);
  std::optional<Token> lt;
  std::vector<GenericParam> params;
  std::optional<Token> gt;
  std::optional<WhereClause> where_clause;

  [[nodiscard]] bool has_params() const { return lt.has_value(); }
};

// ---------------------------------------------------------------- patterns

/// A parameter pattern. Identifier patterns and `_` are modelled, also inside
/// an invisible group (`$p:pat`); every other pattern is kept whole as `Other`.
struct Pattern {
  TFW_NODE_MEMBERS(Pattern);
  enum class Kind : unsigned char { Ident, Wild, Other };
  Kind kind = Kind::Other;
  std::optional<Token> ref_kw;  // Ident
  std::optional<Token> mut_kw;  // Ident
  Token ident;                  // Ident: the name; Wild: the `_`
  /// Ident: `@` and the sub-pattern as written, or empty.
  TokenStream subpattern;
  /// The whole pattern as written.
  TokenStream tokens;
  /// A `$p:pat` fragment: the invisible group `tokens` is. The modelled parts
  /// above come from inside it; printing gives back the group.
  std::optional<Token> group;
};

// ---------------------------------------------------------------- functions

/// A receiver: `#[a] &'a mut self`, `mut self`, `self: Box<Self>`.
struct Receiver {
  TFW_NODE_MEMBERS(Receiver);
  Attributes attrs;
  std::optional<Token> ampersand;
  /// The lifetime after `&` (apostrophe and name) as written, or empty.
  TokenStream lifetime;
  std::optional<Token> mut_kw;
  Token self_kw;
  std::optional<Token> colon;
  std::optional<Type> ty;
  /// The whole receiver as written, attributes included.
  TokenStream tokens;

  /// The receiver's first token after its attributes: `&`, `mut` or `self`.
  [[nodiscard]] const Token& first_token() const {
    if (ampersand) return *ampersand;
    if (mut_kw) return *mut_kw;
    return self_kw;
  }
};

/// A typed parameter: `#[a] pattern: Type`.
struct TypedParam {
  TFW_NODE_MEMBERS(TypedParam);
  Attributes attrs;
  Pattern pat;
  Token colon;
  Type ty;
  /// The whole parameter as written, attributes included.
  TokenStream tokens;
};

/// A function parameter, the receiver or a typed one, and the comma after it.
class FnParam {
 public:
  enum class Kind : unsigned char { Receiver, Typed };

  /// An empty parameter of `kind`, for the parser to fill in place.
  explicit FnParam(Kind kind);
  FnParam(const FnParam& other) = delete;
  FnParam(FnParam&& other) noexcept;
  FnParam& operator=(const FnParam& other) = delete;
  FnParam& operator=(FnParam&& other) noexcept;
  ~FnParam();

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const Receiver* as_receiver() const {
    return kind_ == Kind::Receiver ? &receiver_ : nullptr;
  }
  [[nodiscard]] Receiver* as_receiver() { return kind_ == Kind::Receiver ? &receiver_ : nullptr; }
  [[nodiscard]] TypedParam* as_typed() { return kind_ == Kind::Typed ? &typed_ : nullptr; }
  [[nodiscard]] const TypedParam* as_typed() const {
    return kind_ == Kind::Typed ? &typed_ : nullptr;
  }

  std::optional<Token> comma;

 private:
  Kind kind_;
  union {
    Receiver receiver_;
    TypedParam typed_;
  };
};

/// The variadic tail of a foreign signature: `#[a] args: ...`.
struct Variadic {
  TFW_NODE_MEMBERS(Variadic);
  Attributes attrs;
  /// `args:` as written, or empty.
  TokenStream pattern;
  Token dots;  // the first `.` of `...`
  std::optional<Token> comma;
  TokenStream tokens;  // the whole variadic, comma excluded
};

/// `extern` with an optional ABI string.
struct Abi {
  Token extern_kw;
  std::optional<Token> name;
};

/// `-> Type`
struct ReturnType {
  Token arrow;  // the `-` of `->`
  Type ty;
  TokenStream tokens;  // `->` and the type
};

/// `const async unsafe extern "C" fn name<G>(params) -> R where ...`
struct Signature {
  TFW_NODE_MEMBERS(Signature);
  std::optional<Token> const_kw;
  std::optional<Token> async_kw;
  std::optional<Token> unsafe_kw;
  std::optional<Abi> abi;
  Token fn_kw;
  Token name;
  Generics generics;  // holds the where clause, which is printed after `output`
  Token parens;       // the parameter group head
  std::vector<FnParam> params;
  std::optional<Variadic> variadic;
  std::optional<ReturnType> output;
};

/// A function body, kept as the one tree it came as: its brace group, or
/// the invisible group around the braces when `macro_rules!` forwarded it
/// as `$body:block` (whose inner attributes stay inside the fragment).
/// Inner attributes at the top of plain braces move to the function's
/// attribute list; such a body is printed anew from the statements after
/// them, and any other body as the tree it came as.
struct Block {
  TokenStream tree;
  Token brace;  // the head of the braces, inside the fragment if there is one
  bool inner_attrs_moved = false;
  TokenStream stmts;  // the statements after the moved inner attributes

  /// Whether the body is a `$body:block` fragment.
  [[nodiscard]] bool is_fragment() const;
  /// The statements: after the moved inner attributes, or else all of the
  /// braces' content.
  [[nodiscard]] TokenStream statements() const;
};

/// A function item with a body: `#[a] pub fn f() {}`.
/// `attrs` holds the outer attributes and then the body's inner attributes.
struct FnItem {
  Attributes attrs;
  Visibility vis;
  Signature sig;
  Block body;
};

// ---------------------------------------------------------------- impl blocks

/// A method inside an `impl` block: `#[a] pub default fn f(&self) {}`.
struct ImplFn {
  Attributes attrs;  // outer, then the body's inner attributes
  Visibility vis;
  std::optional<Token> default_kw;
  Signature sig;
  Block body;
};

/// An associated item other than a method, kept as written
/// (`attrs` are its outer attributes, `rest` everything after them).
struct ImplOther {
  enum class Kind : unsigned char { Const, Type, Macro };
  Kind kind = Kind::Const;
  Attributes attrs;
  TokenStream rest;
};

class ImplMember;

/// An associated item the tree has no structured kind for, or a rewritten
/// method: printed as exactly these tokens.
struct ImplRaw {
  TokenStream tokens;
  /// For members handed over in an invisible group (`$i:item` forwarded by
  /// `macro_rules!`, `tokens` being that group): the members parsed from
  /// inside it, for rewriters. Empty otherwise.
  std::vector<ImplMember> fragment;
};

/// One associated item of an `impl` block: a method, another item kept as
/// written, or raw tokens.
class ImplMember {
 public:
  enum class Kind : unsigned char { Fn, Other, Raw };

  ImplMember(ImplRaw&& raw);  // NOLINT: as `ImplMember{ImplRaw{...}}`
  /// An empty member of `kind`, for the parser to fill in place.
  explicit ImplMember(Kind kind);
  ImplMember(const ImplMember& other) = delete;
  ImplMember(ImplMember&& other) noexcept;
  ImplMember& operator=(const ImplMember& other) = delete;
  ImplMember& operator=(ImplMember&& other) noexcept;
  ~ImplMember();

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] ImplFn* as_fn() { return kind_ == Kind::Fn ? &fn_ : nullptr; }
  [[nodiscard]] const ImplFn* as_fn() const { return kind_ == Kind::Fn ? &fn_ : nullptr; }
  [[nodiscard]] ImplOther* as_other() { return kind_ == Kind::Other ? &other_ : nullptr; }
  [[nodiscard]] const ImplOther* as_other() const {
    return kind_ == Kind::Other ? &other_ : nullptr;
  }
  [[nodiscard]] ImplRaw* as_raw() { return kind_ == Kind::Raw ? &raw_ : nullptr; }
  [[nodiscard]] const ImplRaw* as_raw() const { return kind_ == Kind::Raw ? &raw_ : nullptr; }

 private:
  Kind kind_;
  union {
    ImplFn fn_;
    ImplOther other_;
    ImplRaw raw_;
  };
};

/// `!Trait for` or `Trait for`
struct ImplTraitPart {
  TFW_NODE_MEMBERS(ImplTraitPart);
  std::optional<Token> bang;
  Path path;
  Token for_kw;
  /// The lifetimes the path leaves out (`Add<&V>`, `Parse<'_>`): the `&`
  /// of each reference without one and the `'` of each `'_`, outside
  /// `Fn(..)` sugar, `fn(..)` types and constants, as the type grammar
  /// found them; tokens of `path.tokens`, at any depth.
  std::vector<const Token*> elided;
};

/// `#[a] default unsafe impl<G> Trait for Type where ... { #![a] items }`
/// `attrs` holds the outer attributes and then the inner ones.
struct ImplItem {
  TFW_NODE_MEMBERS(ImplItem);
  Attributes attrs;
  std::optional<Token> default_kw;
  std::optional<Token> unsafe_kw;
  Token impl_kw;
  Generics generics;  // the where clause is printed after `self_ty`
  std::optional<ImplTraitPart> trait_part;
  Type self_ty;
  /// The lifetimes the self type leaves out (`&S`, `Wrap<'_>`), as for the
  /// trait part's path.
  std::vector<const Token*> self_ty_elided;
  Token brace;
  std::vector<ImplMember> items;
};

// ---------------------------------------------------------------- items

class Item;

/// `#[a] pub unsafe mod name { #![a] items }` or `mod name;`.
/// `attrs` holds the outer attributes and then the inner ones.
struct ModItem {
  TFW_NODE_MEMBERS(ModItem);
  Attributes attrs;
  Visibility vis;
  std::optional<Token> unsafe_kw;
  Token mod_kw;
  Token name;
  std::optional<Token> semi;   // `mod name;`
  std::optional<Token> brace;  // inline content
  std::vector<Item> items;
};

/// Item kinds the macros never rewrite: delimited exactly and kept as written.
enum class OtherKind : unsigned char {
  Const,
  Enum,
  ExternCrate,
  ForeignMod,
  Macro,  // a macro invocation or `macro_rules!` definition
  Static,
  Struct,
  Trait,
  TraitAlias,
  TypeAlias,
  Union,
  Use,
};

/// An item of one of the `OtherKind`s: its outer attributes, then everything
/// after them as written.
struct OtherItem {
  OtherKind kind = OtherKind::Const;
  Attributes attrs;
  TokenStream rest;
};

/// An item the tree holds only as tokens (forms with no structured kind, and
/// rewritten output put back into a module).
struct RawItem {
  TokenStream tokens;
  /// For items handed over in an invisible group (a `$i:item` fragment,
  /// `tokens` being that group): the items parsed from inside it, for
  /// rewriters. Empty otherwise.
  std::vector<Item> fragment;
};

/// An item of one of the kinds above.
class Item {
 public:
  enum class Kind : unsigned char { Fn, Impl, Mod, Other, Raw };

  Item(ModItem&& mod);  // NOLINT: as `Item{ModItem{...}}`
  Item(RawItem&& raw);  // NOLINT
  /// An empty item of `kind`, for the parser to fill in place.
  explicit Item(Kind kind);
  Item(const Item& other) = delete;
  Item(Item&& other) noexcept;
  Item& operator=(const Item& other) = delete;
  Item& operator=(Item&& other) noexcept;
  ~Item();

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] FnItem* as_fn() { return kind_ == Kind::Fn ? &fn_ : nullptr; }
  [[nodiscard]] const FnItem* as_fn() const { return kind_ == Kind::Fn ? &fn_ : nullptr; }
  [[nodiscard]] ImplItem* as_impl() { return kind_ == Kind::Impl ? &impl_ : nullptr; }
  [[nodiscard]] const ImplItem* as_impl() const { return kind_ == Kind::Impl ? &impl_ : nullptr; }
  [[nodiscard]] ModItem* as_mod() { return kind_ == Kind::Mod ? &mod_ : nullptr; }
  [[nodiscard]] const ModItem* as_mod() const { return kind_ == Kind::Mod ? &mod_ : nullptr; }
  [[nodiscard]] OtherItem* as_other() { return kind_ == Kind::Other ? &other_ : nullptr; }
  [[nodiscard]] const OtherItem* as_other() const {
    return kind_ == Kind::Other ? &other_ : nullptr;
  }
  [[nodiscard]] RawItem* as_raw() { return kind_ == Kind::Raw ? &raw_ : nullptr; }
  [[nodiscard]] const RawItem* as_raw() const { return kind_ == Kind::Raw ? &raw_ : nullptr; }

 private:
  Kind kind_;
  union {
    FnItem fn_;
    ImplItem impl_;
    ModItem mod_;
    OtherItem other_;
    RawItem raw_;
  };
};

/// A whole source file: inner attributes, then items.
struct File {
  TFW_NODE_MEMBERS(File);
  Attributes attrs;
  std::vector<Item> items;
};

// ---------------------------------------------------------------- helpers

/// An item's span: its first token (the `#` of its first outer attribute, or
/// its first token as written). Nullopt only for an empty raw item.
[[nodiscard]] std::optional<SpanId> item_span(const Item& item);
/// A module's span, as `item_span` gives it for the module as an item.
[[nodiscard]] SpanId item_span(const ModItem& mod);

/// The attribute list of an item; nullptr for a raw-token item.
[[nodiscard]] Attributes* item_attrs(Item& item);
[[nodiscard]] const Attributes* item_attrs(const Item& item);

}  // namespace tfwrap
