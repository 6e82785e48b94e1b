//! Attribute macros that compile code with extra CPU target features while
//! keeping its callers safe, and choose among the copies at run time.
//!
//! This crate is a thin shim: it turns the compiler's token streams into the
//! flat buffers that the C++ core reads (see `docs/bridge.md`), calls the core
//! once per expansion and turns the core's answer back into tokens. Every
//! decision about the output is made by the core.
//!
//! A stream is sent one level deep: each group goes as a record without its
//! content, and the core asks for the content of the groups it wants to look
//! into through a callback during the call. Function bodies it only copies
//! never cross.
//!
//! Spans, literals, groups and the identifiers `Ident::new` cannot make
//! (`$crate`) cross the bridge as indexes into tables kept here for one call;
//! span id 0 is `Span::call_site()`. An output literal, group or identifier
//! that carries the index of an input one is re-emitted as that original
//! object: a group the core copied keeps its delimiter spans, and its content
//! stays the compiler's own stream, where an undelimited `macro_rules!`
//! fragment keeps its meaning. Any other output group gets its entire span
//! through `Group::set_span`, since `proc_macro` cannot set the spans of the
//! opening and closing delimiters apart.
//!
//! The shim keeps to Rust 1.63 (Debian 12's rustc) and never panics.

extern crate proc_macro;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::ffi::c_void;
use std::mem::{forget, ManuallyDrop};
use std::panic::{catch_unwind, AssertUnwindSafe};

/// Compiles a function, the methods of an `impl` block, or everything in a
/// module with an extra CPU target feature, behind safe functions.
///
/// The argument is one string literal naming the feature, as
/// `#[target_feature(enable = "...")]` takes it: `"avx2"`, or `"avx2,fma"`
/// for several. On a safe function, the function keeps its name, signature
/// and visibility and becomes `#[inline(always)]`; its body moves into an
/// inner `#[target_feature(enable = "...")] unsafe fn`, which the outer one
/// calls. On an `unsafe` function, only the `target_feature` attribute is
/// added.
///
/// On an `impl` block, inherent or trait, every method is rewritten so that
/// `self`, `Self` and the block's generics work in the feature-enabled body:
/// in an inherent impl the body moves into a private sibling method, in a
/// trait impl into a local trait implemented for the self type.
/// On a module, every function and `impl` block at any depth is rewritten and
/// every other item stays as written.
///
/// # Safety contract
///
/// The outer function is safe to call, but running it on a CPU without the
/// feature is undefined behaviour: the caller must check the CPU first, for
/// example behind `is_x86_feature_detected!`.
///
/// The body of a safe function is checked as safe code: any unsafe
/// operation, such as dereferencing a raw pointer, needs its own
/// `unsafe { }` block. From Rust 1.86 the inner function of a free function,
/// and the sibling of an inherent method, is a safe `#[target_feature]` fn,
/// so that holds whatever the lint levels and macros; methods of trait
/// impls, and every form on older compilers, get an `unsafe fn` under
/// `#[forbid(unsafe_op_in_unsafe_fn)]`, which does not see unsafe operations
/// written by another crate's macros (nor, on rustc 1.63, a raw-pointer read
/// that a macro such as `println!` borrows). Intrinsics that are
/// safe under the feature need no `unsafe` from Rust 1.87.
///
/// ```
/// # #[cfg(target_arch = "x86_64")]
/// # mod example {
/// #[tfwrap::unsafe_target_feature("avx2")]
/// fn sum(values: &[u32]) -> u32 {
///     values.iter().sum()
/// }
///
/// pub fn main() {
///     if is_x86_feature_detected!("avx2") {
///         assert_eq!(sum(&[1, 2, 3]), 6);
///     }
/// }
/// # }
/// # #[cfg(target_arch = "x86_64")]
/// # example::main();
/// ```
///
/// # Attributes
///
/// The function's attributes, and the inner attributes at the top of its
/// body, go where they belong:
///
/// - doc comments (`#[doc = "..."]`), `#[allow(...)]`, `#[deny(...)]`,
///   `#[cfg(...)]`, `#[rustfmt::skip]` and `#[test]` stay on the outer
///   function (inner ones in outer form);
/// - `#[inline]` and `#[inline(always)]` give the inner function `#[inline]`;
/// - anything else (`#[must_use]`, `#[warn(...)]`, `#[inline(never)]`,
///   `#[cfg_attr(...)]`, ...) is a compile error at its `#`.
///
/// An `unsafe` function keeps all of its attributes as they are.
///
/// # Tests
///
/// A `#[test]` below the attribute is guarded at compile time: the outer
/// function gets `#[cfg(target_feature = "...")]` (for several features, all
/// of them), so the test exists only when the crate is compiled with the
/// feature, for example with `RUSTFLAGS="-C target-feature=+avx2" cargo test`.
/// A `#[test]` above the attribute is expanded first, unseen by the macro, and
/// gets no guard. To test on any CPU, write an ordinary test that calls the
/// function behind `is_x86_feature_detected!`.
///
/// # Limits
///
/// - `unsafe impl`, `default impl` and `default fn` methods are rejected. A
///   method can take the attribute on its own only when it has no receiver and its
///   signature does not name `Self`; both are rejected with the hint to put
///   the attribute on the `impl`.
/// - `const`, `async`, `extern` and variadic functions are rejected, unless
///   they are `unsafe`.
/// - Parameters must be identifier patterns (`x`, `mut x`, `ref x`,
///   `x @ ...`) or `_`, without attributes.
/// - The inner function repeats the signature: clippy's `too_many_arguments`
///   and lints on parameter types can be reported for it as well.
///
/// `cargo run --example simd_sum` runs a complete example in the repository.
#[proc_macro_attribute]
pub fn unsafe_target_feature(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(UNSAFE_TARGET_FEATURE, args, item)
}

/// Emits one copy of a module for each listed target feature.
///
/// Each argument is a feature string, or `conditional("feature", predicate)`
/// for a copy that is compiled only where `#[cfg(predicate)]` holds. The copy
/// for `"avx2"` of module `simd` is named `simd_avx2` and is rewritten as
/// `#[unsafe_target_feature("avx2")]` rewrites a module. Items inside marked
/// `#[for_target_feature("...")]` are kept only in the copies for that
/// feature. The annotated module itself is not emitted.
///
/// ```
/// # #[cfg(target_arch = "x86_64")]
/// # mod example {
/// #[tfwrap::unsafe_target_feature_specialize("sse2")]
/// pub mod simd {
///     pub fn double(x: u32) -> u32 {
///         x * 2
///     }
/// }
/// # }
/// ```
#[proc_macro_attribute]
pub fn unsafe_target_feature_specialize(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(UNSAFE_TARGET_FEATURE_SPECIALIZE, args, item)
}

/// Safe entry points over a module that `unsafe_target_feature_specialize`
/// copies: each public function becomes one that calls the best copy this
/// CPU runs, detected once per process.
///
/// Goes directly above `unsafe_target_feature_specialize` on the same
/// module. The specialised copies are made as without it; beside them, a
/// module of the module's own name holds an entry point per function that
/// every copy has (with `dispatch(fallback = path)`, also per function that
/// only some have, `path::f` serving where none of those runs), the table
/// `copies` (`runnable()`, `best()`, `limit(to)`), and each test of the
/// module run once per copy, skipped on a CPU without the copy's features.
/// `dispatch(static)` chooses by `cfg!(target_feature = ...)` alone, for
/// crates without `std`.
///
/// ```
/// # #[cfg(target_arch = "x86_64")]
/// # mod example {
/// #[tfwrap::dispatch]
/// #[tfwrap::unsafe_target_feature_specialize("sse2", "avx2")]
/// pub mod simd {
///     pub fn double(x: u32) -> u32 {
///         x * 2
///     }
/// }
///
/// pub fn main() {
///     assert_eq!(simd::double(21), 42); // simd_avx2::double where the CPU has AVX2
///     assert!(simd::copies::best().is_some());
/// }
/// # }
/// # #[cfg(target_arch = "x86_64")]
/// # example::main();
/// ```
#[proc_macro_attribute]
pub fn dispatch(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(DISPATCH, args, item)
}

/// The minor version of the compiler that builds this crate, and so
/// compiles every expansion: the core picks the output's forms by it.
/// build.rs reads it from the `release:` line of `$RUSTC -vV`.
const RUSTC_MINOR: u32 = decimal(env!("TFWRAP_RUSTC_MINOR"));

const fn decimal(text: &str) -> u32 {
    let (bytes, mut i, mut value) = (text.as_bytes(), 0, 0u32);
    while i < bytes.len() {
        value = value * 10 + (bytes[i] - b'0') as u32;
        i += 1;
    }
    value
}

/// The macro bodies, as src/bridge/ffi.hpp numbers them.
const UNSAFE_TARGET_FEATURE: u32 = 0;
const UNSAFE_TARGET_FEATURE_SPECIALIZE: u32 = 1;
const DISPATCH: u32 = 2;

type Sink = extern "C" fn(ctx: *mut c_void, data: *const u8, len: usize);
type Content = extern "C" fn(*mut c_void, u32, u32, Sink, *mut c_void) -> i32;

extern "C" {
    /// src/bridge/ffi.hpp: the two input buffers, the content callback and
    /// the output sink, each with its context.
    fn tfwrap_expand(which_macro: u32, rustc_minor: u32, args: *const u8, args_len: usize,
        item: *const u8, item_len: usize, content: Content, content_ctx: *mut c_void, sink: Sink,
        sink_ctx: *mut c_void) -> i32;
}

/// Appends the bytes the core hands over to the `Vec<u8>` behind `ctx`.
extern "C" fn collect_output(ctx: *mut c_void, data: *const u8, len: usize) {
    if !ctx.is_null() && !data.is_null() {
        // SAFETY: `ctx` is the `&mut Vec<u8>` that `expand` passes for the
        // length of the call, and the core guarantees `data` holds `len` bytes.
        unsafe { (*(ctx as *mut Vec<u8>)).extend_from_slice(std::slice::from_raw_parts(data, len)) }
    }
}

/// `max_trees` asking for the item's text instead (`TFWRAP_ITEM_TEXT`).
const ITEM_TEXT: u32 = u32::MAX - 1;

/// Hands the core the first `max_trees` trees of the content of the group
/// numbered `origin`, one level deep; or for `ITEM_TEXT` the item as the
/// compiler prints it.
extern "C" fn send_content(
    ctx: *mut c_void, origin: u32, max_trees: u32, sink: Sink, sink_ctx: *mut c_void,
) -> i32 {
    // SAFETY: `ctx` is the `&mut Table` that `expand` passes for the length of
    // the call, and nothing else uses the table until the call returns.
    let table = unsafe { &mut *(ctx as *mut Table) };
    if max_trees == ITEM_TEXT {
        let text = table.item.to_string();
        sink(sink_ctx, text.as_ptr(), text.len());
        return 0;
    }
    let stream = match table.groups.get(origin as usize) {
        Some(group) => group.stream(),
        None => return 1,
    };
    let bytes = table.encode(stream, max_trees);
    sink(sink_ctx, bytes.as_ptr(), bytes.len());
    0
}

fn expand(which: u32, args: TokenStream, item: TokenStream) -> TokenStream {
    let mut table = Table {
        spans: vec![Span::call_site()],
        literals: Vec::new(),
        groups: Vec::new(),
        idents: Vec::new(),
        item: item.clone(),
    };
    let (args, item) = (table.encode(args, ALL_TREES), table.encode(item, ALL_TREES));
    let mut output = Vec::new();
    let table_ptr = &mut table as *mut Table as *mut c_void;
    let output_ptr = &mut output as *mut Vec<u8> as *mut c_void;
    // SAFETY: the buffers and the table live across the call; the core calls
    // back only before it returns.
    let code = unsafe {
        tfwrap_expand(which, RUSTC_MINOR, args.as_ptr(), args.len(), item.as_ptr(), item.len(),
            send_content, table_ptr, collect_output, output_ptr)
    };
    if code != 0 {
        return internal_error(&String::from_utf8_lossy(&output));
    }
    // Ident::new and friends panic on bad input. The core checks every
    // identifier and punctuation it writes (check_identifiers, and the
    // encoder's is_punct_char); catching a panic is the last resort.
    match catch_unwind(AssertUnwindSafe(|| table.decode(&output))) {
        Ok(Ok(stream)) => stream,
        Ok(Err(message)) => internal_error(&message),
        Err(_) => internal_error("the output could not be turned into tokens"),
    }
}

/// `::core::compile_error! { "tfwrap internal error: ..." }` at the call
/// site. `{:?}` writes a string as a Rust string literal.
fn internal_error(message: &str) -> TokenStream {
    let text = format!("tfwrap internal error: {message}");
    format!("::core::compile_error! {{ {text:?} }}").parse().unwrap_or_default()
}

// The flat buffers (docs/bridge.md); the C++ side is src/bridge/flat.hpp.
const IDENT: u8 = b'i';
const RAW_IDENT: u8 = b'r';
const PUNCT_ALONE: u8 = b'p';
const PUNCT_JOINT: u8 = b'j';
const LITERAL: u8 = b'l';
const ORIGINAL_IDENT: u8 = b'o';
/// Input: a group sent without its content, by delimiter.
const LAZY_PAREN: u8 = b'P';
const LAZY_BRACKET: u8 = b'B';
const LAZY_BRACE: u8 = b'C';
const LAZY_NONE: u8 = b'N';
/// Output: a new group after the trees it holds, by delimiter.
const NEW_PAREN: u8 = b'(';
const NEW_BRACKET: u8 = b'[';
const NEW_BRACE: u8 = b'{';
const NEW_NONE: u8 = b'_';
/// Output: an input group, re-emitted as it came.
const ORIGINAL: u8 = b'g';
/// An input buffer's head: the four table sizes and the record count.
const HEADER_BYTES: usize = 20;
/// The origin of a literal or group the core made itself (`kNoOrigin`).
const NO_ORIGIN: u32 = u32::MAX;
/// Every tree of a stream (`TFWRAP_ALL_TREES`): the arguments, the item, or
/// the whole content of a group.
const ALL_TREES: u32 = u32::MAX;
/// Stands in for a table size that does not fit a `u32` (no expansion gets
/// near it; the core refuses a span table larger than span ids can index).
const TABLE_OVERFLOW: u32 = u32::MAX;
/// The bits of a span id that index the span table.
const SPAN_INDEX: u32 = (1 << 30) - 1;
/// A span id flag: `Span::call_site().located_at(span)`.
const AT_CALL_SITE: u32 = 1 << 31;
/// A span id flag: `Span::mixed_site().located_at(span)`.
const AT_MIXED_SITE: u32 = 1 << 30;

/// The spans, literals, groups and `$crate`s of one call's input, indexed by
/// the ids and origins the buffers carry.
///
/// Literals and groups are handles, and dropping one is a call into the
/// compiler. The table never drops them (`ManuallyDrop`): the compiler frees
/// every handle a proc macro leaves at the end of the expansion anyway, so
/// this leaks nothing beyond the call; the vectors themselves are freed.
struct Table {
    spans: Vec<Span>,
    literals: Vec<ManuallyDrop<Literal>>,
    groups: Vec<ManuallyDrop<Group>>,
    /// Identifiers whose text `Ident::new` refuses: only the compiler makes
    /// `$crate`, so it goes back as the original.
    idents: Vec<Ident>,
    /// The item, for its text (`ITEM_TEXT`).
    item: TokenStream,
}

impl Table {
    /// Gives `span` the next id.
    fn id(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        self.spans.len() as u32 - 1
    }

    /// Writes the input buffer of `stream`: the table sizes after it, the
    /// record count, then one record per top-level tree, up to `max_trees`. Groups go without
    /// their content, which the core asks for when it needs it. Each record's
    /// fixed part is written with plain stores into space taken at once: this
    /// runs per token, unoptimised in debug builds.
    fn encode(&mut self, stream: TokenStream, max_trees: u32) -> Vec<u8> {
        let mut trees = stream.into_iter();
        // Room for the trees the iterator says it holds, so that a large
        // stream (a module's content) does not grow the buffer record by
        // record.
        let expected = trees.size_hint().0.min(max_trees as usize);
        let size = HEADER_BYTES + 256 + BYTES_PER_TREE * expected;
        let mut out = Out { bytes: vec![0u8; size], len: HEADER_BYTES };
        let mut count: u32 = 0;
        while count < max_trees {
            let tree = match trees.next() {
                Some(tree) => tree,
                None => break,
            };
            count += 1;
            match tree {
                TokenTree::Ident(ident) => {
                    let span = self.id(ident.span());
                    let at = out.len;
                    if let [tag, rest @ ..] = out.room(5) {
                        *tag = IDENT;
                        put(rest, span);
                    }
                    // No identifier `Ident::new` makes starts with `$`.
                    if out.text(&ident) == b'$' {
                        self.original_ident(&mut out, at, ident);
                    }
                }
                TokenTree::Punct(punct) => {
                    let (joint, c) = (punct.spacing() == Spacing::Joint, punct.as_char());
                    let span = self.id(punct.span());
                    if let [tag, ch, rest @ ..] = out.room(6) {
                        *tag = if joint { PUNCT_JOINT } else { PUNCT_ALONE };
                        *ch = if c.is_ascii() { c as u8 } else { 0 };
                        put(rest, span);
                    }
                }
                TokenTree::Literal(literal) => {
                    let span = self.id(literal.span());
                    let origin = self.literals.len() as u32;
                    if let [tag, rest @ ..] = out.room(9) {
                        *tag = LITERAL;
                        put(put(rest, span), origin);
                    }
                    out.text(&literal);
                    self.literals.push(ManuallyDrop::new(literal));
                }
                TokenTree::Group(group) => {
                    let (open, close) = (group.span_open(), group.span_close());
                    let ids = [self.id(open), self.id(close), self.id(group.span())];
                    let origin = self.groups.len() as u32;
                    if let [tag, rest @ ..] = out.room(17) {
                        *tag = match group.delimiter() {
                            Delimiter::Parenthesis => LAZY_PAREN,
                            Delimiter::Bracket => LAZY_BRACKET,
                            Delimiter::Brace => LAZY_BRACE,
                            Delimiter::None => LAZY_NONE,
                        };
                        put(put(put(put(rest, ids[0]), ids[1]), ids[2]), origin);
                    }
                    self.groups.push(ManuallyDrop::new(group));
                }
            }
        }
        if count == max_trees {
            // The trees not sent (the rest of a function body the core only
            // looks at the start of) are never used: their groups are
            // forgotten rather than dropped, as the table's are.
            for tree in trees {
                if let TokenTree::Group(group) = tree {
                    forget(group);
                }
            }
        }
        let (spans, literals) = (table_size(self.spans.len()), table_size(self.literals.len()));
        let (groups, idents) = (table_size(self.groups.len()), table_size(self.idents.len()));
        let mut bytes = out.bytes;
        bytes.truncate(out.len);
        put(put(put(put(put(&mut bytes[..], spans), literals), groups), idents), count);
        bytes
    }

    /// Turns the identifier record written at `at` into an `o` record, which
    /// has an origin after the span, and keeps `ident` under that origin.
    /// Rare (`$crate` only), so it may move the text.
    #[cold]
    fn original_ident(&mut self, out: &mut Out, at: usize, ident: Ident) {
        let origin = self.idents.len() as u32;
        let end = out.len;
        out.room(4);
        out.bytes.copy_within(at + 5..end, at + 9);
        if let Some([tag, _, _, _, _, slot @ ..]) = out.bytes.get_mut(at..at + 9) {
            *tag = ORIGINAL_IDENT;
            put(slot, origin);
        }
        self.idents.push(ident);
    }

    /// Rebuilds the core's output, checking every record on the way. Each
    /// tree follows its content: a new group takes the last `count` trees
    /// built; `g` names an input group, re-emitted as it came. Each record's
    /// fixed part is read with one slice pattern, and errors are returned by
    /// `match` rather than `?`: this runs per token, unoptimised in debug
    /// builds, where each `?` and each small method is a call.
    fn decode(&self, bytes: &[u8]) -> Result<TokenStream, String> {
        let (spans, literals, groups) = (&self.spans[..], &self.literals[..], &self.groups[..]);
        let mut input = bytes;
        // A record takes at least five bytes: no tree vector grows.
        let mut trees: Vec<TokenTree> = Vec::with_capacity(bytes.len() / 5);
        loop {
            let tree = match *input {
                [] => break,
                [tag @ (IDENT | RAW_IDENT), a, b, c, d, ref rest @ ..] => {
                    let (text, span, rest) = match spanned_text(spans, word(a, b, c, d), rest) {
                        Ok(record) => record,
                        Err(message) => return Err(message),
                    };
                    input = rest;
                    let raw = tag == RAW_IDENT;
                    // The core checked the text as `Ident::new` does
                    // (src/bridge/ident_check.cpp); a panic left is caught
                    // in `expand`.
                    TokenTree::Ident(if raw {
                        Ident::new_raw(text, span)
                    } else {
                        Ident::new(text, span)
                    })
                }
                [tag @ (PUNCT_ALONE | PUNCT_JOINT), ch, a, b, c, d, ref rest @ ..] => {
                    input = rest;
                    let id = word(a, b, c, d);
                    let span = match span(spans, id) {
                        Some(span) => span,
                        None => return Err(bad_span(id)),
                    };
                    // The core's encoder writes only what `Punct::new`
                    // takes (`is_punct_char`, src/syntax/token.hpp).
                    let spacing = if tag == PUNCT_JOINT { Spacing::Joint } else { Spacing::Alone };
                    let mut punct = Punct::new(ch as char, spacing);
                    punct.set_span(span);
                    TokenTree::Punct(punct)
                }
                [ORIGINAL_IDENT, a, b, c, d, e, f, g, h, ref rest @ ..] => {
                    // The span stays the original's: `$crate` resolves by it.
                    let (id, origin) = (word(a, b, c, d), word(e, f, g, h) as usize);
                    input = match read_text(rest) {
                        Ok((_, rest)) => rest,
                        Err(message) => return Err(message.to_string()),
                    };
                    if span(spans, id).is_none() {
                        return Err(bad_span(id));
                    }
                    match self.idents.get(origin) {
                        Some(original) => TokenTree::Ident(original.clone()),
                        None => return Err(format!("identifier origin {origin} out of range")),
                    }
                }
                [LITERAL, a, b, c, d, e, f, g, h, ref rest @ ..] => {
                    let origin = word(e, f, g, h);
                    let (text, span, rest) = match spanned_text(spans, word(a, b, c, d), rest) {
                        Ok(record) => record,
                        Err(message) => return Err(message),
                    };
                    input = rest;
                    let mut literal = if (origin as usize) < literals.len() {
                        Literal::clone(&literals[origin as usize])
                    } else if origin == NO_ORIGIN {
                        match text.parse::<Literal>() {
                            Ok(literal) => literal,
                            Err(_) => return Err(format!("invalid literal `{text}`")),
                        }
                    } else {
                        return Err(format!("literal origin {origin} out of range"));
                    };
                    literal.set_span(span);
                    TokenTree::Literal(literal)
                }
                [ORIGINAL, a, b, c, d, ref rest @ ..] => {
                    input = rest;
                    let origin = word(a, b, c, d) as usize;
                    if origin >= groups.len() {
                        return Err("group origin out of range".to_string());
                    }
                    TokenTree::Group(Group::clone(&groups[origin]))
                }
                [tag @ (NEW_PAREN | NEW_BRACKET | NEW_BRACE | NEW_NONE), a, b, c, d, e, f, g, h,
                    ref rest @ ..] => {
                    input = rest;
                    let (id, count) = (word(a, b, c, d), word(e, f, g, h) as usize);
                    let span = match span(spans, id) {
                        Some(span) => span,
                        None => return Err(bad_span(id)),
                    };
                    let len = trees.len();
                    if count > len {
                        return Err(format!("a group of {count} trees has fewer before it"));
                    }
                    let delimiter = match tag {
                        NEW_PAREN => Delimiter::Parenthesis,
                        NEW_BRACKET => Delimiter::Bracket,
                        NEW_BRACE => Delimiter::Brace,
                        _ => Delimiter::None,
                    };
                    let mut group = Group::new(delimiter, trees.drain(len - count..).collect());
                    group.set_span(span);
                    TokenTree::Group(group)
                }
                [IDENT | RAW_IDENT | PUNCT_ALONE | PUNCT_JOINT | ORIGINAL_IDENT | LITERAL | ORIGINAL
                    | NEW_PAREN | NEW_BRACKET | NEW_BRACE | NEW_NONE, ..] => {
                    return Err(truncated());
                }
                [tag, ..] => return Err(format!("unknown record tag {tag}")),
            };
            trees.push(tree);
        }
        Ok(trees.into_iter().collect())
    }
}

/// The span an id names: its low 30 bits index the table, its top two bits
/// choose how names at it resolve (as the span itself, or at the call site
/// or the mixed site while pointing at the span). The index is checked before it is used, so
/// the indexing cannot panic (and makes no call unoptimised, as `get` does).
fn span(spans: &[Span], id: u32) -> Option<Span> {
    let index = (id & SPAN_INDEX) as usize;
    if index >= spans.len() {
        return None;
    }
    match id & !SPAN_INDEX {
        0 => Some(spans[index]),
        AT_CALL_SITE => Some(Span::call_site().located_at(spans[index])),
        AT_MIXED_SITE => Some(Span::mixed_site().located_at(spans[index])),
        _ => None,
    }
}

#[cold]
fn bad_span(id: u32) -> String {
    format!("span id {id:#x} out of range")
}

/// A table's size as the input buffer's head carries it.
fn table_size(len: usize) -> u32 {
    if len < TABLE_OVERFLOW as usize { len as u32 } else { TABLE_OVERFLOW }
}

/// About what one tree takes in an input buffer: a record of 5 to 17 bytes,
/// and an identifier's or literal's text.
const BYTES_PER_TREE: usize = 16;

/// The input buffer being written: `bytes` beyond `len` are zero and free.
struct Out {
    bytes: Vec<u8>,
    len: usize,
}

impl Out {
    /// The next `n` bytes, zeroed, growing the buffer by doubling. A new
    /// zeroed buffer and one copy, not `Vec::resize`, which fills byte by
    /// byte when this crate is compiled unoptimised.
    fn room(&mut self, n: usize) -> &mut [u8] {
        let (start, end) = (self.len, self.len + n);
        if end > self.bytes.len() {
            let mut bigger = vec![0u8; end.max(2 * self.bytes.len())];
            if let (Some(to), Some(from)) = (bigger.get_mut(..start), self.bytes.get(..start)) {
                to.copy_from_slice(from);
            }
            self.bytes = bigger;
        }
        self.len = end;
        self.bytes.get_mut(start..end).unwrap_or_default()
    }

    /// Writes `len:u32 text`, the text printed straight into the buffer;
    /// returns the text's first byte (0 for none).
    fn text(&mut self, value: &impl std::fmt::Display) -> u8 {
        let len_at = self.len;
        self.room(4);
        let _ = std::fmt::Write::write_fmt(self, format_args!("{value}"));
        let len = (self.len - len_at - 4) as u32;
        match put(self.bytes.get_mut(len_at..).unwrap_or_default(), len) {
            [first, ..] => *first,
            [] => 0,
        }
    }
}

impl std::fmt::Write for Out {
    fn write_str(&mut self, s: &str) -> std::fmt::Result {
        self.room(s.len()).copy_from_slice(s.as_bytes());
        Ok(())
    }
}

/// Stores `value` little-endian at the start of `slot`; returns the rest.
fn put(slot: &mut [u8], value: u32) -> &mut [u8] {
    match slot {
        [a, b, c, d, rest @ ..] => {
            [*a, *b, *c, *d] = value.to_le_bytes();
            rest
        }
        short => short,
    }
}

/// The little-endian `u32` of four bytes.
fn word(a: u8, b: u8, c: u8, d: u8) -> u32 {
    a as u32 | (b as u32) << 8 | (c as u32) << 16 | (d as u32) << 24
}

/// Reads the text after a record's span id `id`: the text, the span, and the
/// bytes after the text.
fn spanned_text<'a>(
    spans: &[Span], id: u32, bytes: &'a [u8],
) -> Result<(&'a str, Span, &'a [u8]), String> {
    let (text, rest) = match read_text(bytes) {
        Ok(text_rest) => text_rest,
        Err(message) => return Err(message.to_string()),
    };
    match span(spans, id) {
        Some(span) => Ok((text, span, rest)),
        None => Err(bad_span(id)),
    }
}

/// Reads `len:u32 text[len]` at the start of `bytes`: the text, and the
/// bytes after it.
fn read_text(bytes: &[u8]) -> Result<(&str, &[u8]), &'static str> {
    match *bytes {
        [a, b, c, d, ref rest @ ..] => {
            let len = word(a, b, c, d) as usize;
            if rest.len() < len {
                return Err("truncated output");
            }
            let (text, rest) = rest.split_at(len);
            match std::str::from_utf8(text) {
                Ok(text) => Ok((text, rest)),
                Err(_) => Err("text is not UTF-8"),
            }
        }
        _ => Err("truncated output"),
    }
}

#[cold]
fn truncated() -> String {
    "truncated output".to_string()
}
