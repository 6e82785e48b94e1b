// A proc macro that prints the tokens rustc hands it, in the format of
// `tfwrap-expand --tokens`, so that the lexer can be compared with the
// compiler's own: `dump_tokens::dump! { ... }` prints every token of its
// input to standard error and expands to nothing.
extern crate proc_macro;

use proc_macro::{Delimiter, Spacing, Span, TokenStream, TokenTree};

fn position(out: &mut String, span: Span) {
    out.push_str(&format!("{}:{} ", span.line(), span.column()));
}

fn delimiters(d: Delimiter) -> (&'static str, &'static str) {
    match d {
        Delimiter::Parenthesis => ("(", ")"),
        Delimiter::Bracket => ("[", "]"),
        Delimiter::Brace => ("{", "}"),
        Delimiter::None => ("none", "none"),
    }
}

fn walk(stream: TokenStream, out: &mut String) {
    for tree in stream {
        match tree {
            TokenTree::Ident(ident) => {
                position(out, ident.span());
                out.push_str(&format!("ident {ident}\n"));
            }
            TokenTree::Punct(punct) => {
                position(out, punct.span());
                let joint = if punct.spacing() == Spacing::Joint { " joint" } else { "" };
                out.push_str(&format!("punct {}{joint}\n", punct.as_char()));
            }
            TokenTree::Literal(literal) => {
                position(out, literal.span());
                out.push_str(&format!("literal {literal}\n"));
            }
            TokenTree::Group(group) => {
                let (open, close) = delimiters(group.delimiter());
                position(out, group.span_open());
                out.push_str(&format!("open {open}\n"));
                walk(group.stream(), out);
                position(out, group.span_close());
                out.push_str(&format!("close {close}\n"));
            }
        }
    }
}

#[proc_macro]
pub fn dump(input: TokenStream) -> TokenStream {
    let mut out = String::new();
    walk(input, &mut out);
    eprint!("{out}");
    TokenStream::new()
}
