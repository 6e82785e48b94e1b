//! The floor of `benches/per_function.sh`: an `unsafe_target_feature` on
//! `proc_macro` alone that emits, for the functions `benches/gen.py`
//! generates, the same tokens with the same spans as tfwrap's free-function
//! expansion, doing as little as that takes. What it costs beyond the
//! written-out code is what any macro making this rewrite must cost inside
//! the compiler; tfwrap's distance to it is the price of its parser, its
//! checks and its bridge.
//!
//! `#[floorwrap::unsafe_target_feature("avx2")] $attrs $vis fn $name<$g>(params) $ret where.. $body`
//! becomes
//!
//! ```text
//! #[inline(always)] $outer_attrs $vis fn $name<$g>(outer params) $ret where.. {
//!     #[target_feature(enable = "avx2")] [#[inline]]
//!     fn _impl_$name<$g>(params) $ret where.. $body
//!     unsafe { _impl_$name::<T, N>(names) }
//! }
//! ```
//!
//! as tfwrap does: `#[inline]` and `#[inline(always)]` give the inner function
//! one `#[inline]`, every other attribute stays outside; inner attributes at
//! the top of the body (`#![...]`) leave it and are routed the same way; a
//! `mut` binding stays only on the inner parameter and a `_` is named
//! `__arg_I__` outside (at the `_`'s span); the generics' own `<`, commas and
//! `>` come back with alone spacing, a trailing comma dropped; the turbofish
//! lists the type and const parameters. User tokens keep their spans; the
//! outer parentheses and braces are new groups at the user's spans; every
//! generated token is at the call site; the inner name is at the user's name.
//!
//! It checks nothing it does not need to find the pieces: no unsafe, const,
//! async or extern functions, no methods, no other patterns, no defaults or
//! reordering of generic parameters, no attribute rejected. Anything it
//! cannot take apart becomes a `compile_error!`.

extern crate proc_macro;

use proc_macro::{Delimiter, Group, Ident, Punct, Spacing, Span, TokenStream, TokenTree};

#[proc_macro_attribute]
pub fn unsafe_target_feature(args: TokenStream, item: TokenStream) -> TokenStream {
    match rewrite(args, item) {
        Some(out) => out,
        None => "compile_error!(\"floorwrap takes only the benchmark's function shapes\");"
            .parse()
            .unwrap_or_default(),
    }
}

fn is_punct(t: &TokenTree, c: char) -> bool {
    matches!(t, TokenTree::Punct(p) if p.as_char() == c)
}

fn is_ident(t: &TokenTree, text: &str) -> bool {
    matches!(t, TokenTree::Ident(i) if i.to_string() == text)
}

fn ident(text: &str) -> TokenTree {
    TokenTree::Ident(Ident::new(text, Span::call_site()))
}

fn punct(c: char, spacing: Spacing) -> TokenTree {
    TokenTree::Punct(Punct::new(c, spacing))
}

fn group(delimiter: Delimiter, content: Vec<TokenTree>) -> TokenTree {
    TokenTree::Group(Group::new(delimiter, content.into_iter().collect()))
}

/// A new group at `like`'s span.
fn group_at(like: &Group, content: Vec<TokenTree>) -> TokenTree {
    let mut g = Group::new(like.delimiter(), content.into_iter().collect());
    g.set_span(like.span());
    TokenTree::Group(g)
}

/// `t` with alone spacing, at its own span.
fn alone(t: &TokenTree) -> TokenTree {
    match t {
        TokenTree::Punct(p) if p.spacing() == Spacing::Joint => {
            let mut q = Punct::new(p.as_char(), Spacing::Alone);
            q.set_span(p.span());
            TokenTree::Punct(q)
        }
        other => other.clone(),
    }
}

/// Where an attribute goes: `#[inline]` and `#[inline(..)]` set `inline`,
/// any other is kept for the outer function, its `#` alone (an inner
/// attribute's `!` is dropped).
fn route(pound: &TokenTree, brackets: &TokenTree, outer: &mut Vec<TokenTree>, inline: &mut bool) {
    if let TokenTree::Group(g) = brackets {
        if let Some(first) = g.stream().into_iter().next() {
            if is_ident(&first, "inline") {
                *inline = true;
                return;
            }
        }
    }
    outer.push(alone(pound));
    outer.push(brackets.clone());
}

/// Splits `tokens` at the commas outside angle brackets: (start, end, comma).
fn split_commas(tokens: &[TokenTree]) -> Vec<(usize, usize, Option<usize>)> {
    let mut pieces = Vec::new();
    let mut depth = 0i32;
    let mut start = 0;
    for (i, t) in tokens.iter().enumerate() {
        if let TokenTree::Punct(p) = t {
            match p.as_char() {
                '<' => depth += 1,
                '>' if !(i > 0 && is_punct(&tokens[i - 1], '-')) => depth -= 1,
                ',' if depth == 0 => {
                    pieces.push((start, i, Some(i)));
                    start = i + 1;
                }
                _ => {}
            }
        }
    }
    if start < tokens.len() {
        pieces.push((start, tokens.len(), None));
    }
    pieces
}

fn rewrite(args: TokenStream, item: TokenStream) -> Option<TokenStream> {
    let feature = args.into_iter().next()?;
    let tokens: Vec<TokenTree> = item.into_iter().collect();
    let last = tokens.len().checked_sub(1)?;
    let body = match &tokens[last] {
        TokenTree::Group(g) if g.delimiter() == Delimiter::Brace => g.clone(),
        _ => return None,
    };

    let mut outer_attrs = Vec::new();
    let mut inline = false;
    let mut i = 0;
    while i + 1 < last && is_punct(&tokens[i], '#') {
        route(&tokens[i], &tokens[i + 1], &mut outer_attrs, &mut inline);
        i += 2;
    }
    let vis_start = i;
    if is_ident(&tokens[i], "pub") {
        i += 1;
        if matches!(&tokens[i], TokenTree::Group(g) if g.delimiter() == Delimiter::Parenthesis) {
            i += 1;
        }
    }
    let vis = &tokens[vis_start..i];
    if !is_ident(&tokens[i], "fn") {
        return None;
    }
    let fn_kw = &tokens[i];
    let name = match tokens.get(i + 1) {
        Some(TokenTree::Ident(name)) => name,
        _ => return None,
    };
    i += 2;

    // The generic parameters, between `lt` and `gt`.
    let mut generics = None;
    if is_punct(&tokens[i], '<') {
        let lt = i;
        let mut depth = 0;
        while i < last {
            if is_punct(&tokens[i], '<') {
                depth += 1;
            } else if is_punct(&tokens[i], '>') && !is_punct(&tokens[i - 1], '-') {
                depth -= 1;
                if depth == 0 {
                    break;
                }
            }
            i += 1;
        }
        if depth != 0 {
            return None;
        }
        generics = Some((lt, i, split_commas(&tokens[lt + 1..i])));
        i += 1;
    }
    let parens = match &tokens[i] {
        TokenTree::Group(g) if g.delimiter() == Delimiter::Parenthesis => g,
        _ => return None,
    };
    i += 1;
    let ret_start = i;
    while i < last && !is_ident(&tokens[i], "where") {
        i += 1;
    }
    let ret = &tokens[ret_start..i];
    let where_clause = &tokens[i..last];

    // The parameters: the outer list names them (`mut` dropped, `_` named),
    // the inner one repeats them; commas are new, a trailing one dropped.
    let params: Vec<TokenTree> = parens.stream().into_iter().collect();
    let mut outer_params = Vec::new();
    let mut inner_params = Vec::new();
    let mut call_args = Vec::new();
    for (k, (start, end, _)) in split_commas(&params).into_iter().enumerate() {
        let first = match &params[start] {
            TokenTree::Ident(id) => id,
            _ => return None,
        };
        let text = first.to_string();
        let (name, colon) = if text == "mut" {
            match &params[start + 1] {
                TokenTree::Ident(id) => (id.clone(), start + 2),
                _ => return None,
            }
        } else if text == "_" {
            (Ident::new(&format!("__arg_{}__", k), first.span()), start + 1)
        } else {
            (first.clone(), start + 1)
        };
        if colon >= end || !is_punct(&params[colon], ':') {
            return None;
        }
        if k > 0 {
            outer_params.push(punct(',', Spacing::Alone));
            inner_params.push(punct(',', Spacing::Alone));
            call_args.push(punct(',', Spacing::Alone));
        }
        outer_params.push(TokenTree::Ident(name.clone()));
        outer_params.extend_from_slice(&params[colon..end]);
        inner_params.extend_from_slice(&params[start..end]);
        call_args.push(TokenTree::Ident(name));
    }

    // The body: only inner attributes at its top take it apart.
    let mut body_tree = TokenTree::Group(body.clone());
    let mut head = body.stream().into_iter();
    let (a, b, c) = (head.next(), head.next(), head.next());
    drop(head);
    if let (Some(a), Some(b), Some(TokenTree::Group(c))) = (a, b, c) {
        if is_punct(&a, '#') && is_punct(&b, '!') && c.delimiter() == Delimiter::Bracket {
            let stmts: Vec<TokenTree> = body.stream().into_iter().collect();
            let mut j = 0;
            while j + 2 < stmts.len() && is_punct(&stmts[j], '#') && is_punct(&stmts[j + 1], '!') {
                route(&stmts[j], &stmts[j + 2], &mut outer_attrs, &mut inline);
                j += 3;
            }
            body_tree = group_at(&body, stmts[j..].to_vec());
        }
    }

    let mut decl = Vec::new();
    let mut turbofish = Vec::new();
    if let Some((lt, gt, pieces)) = &generics {
        decl.push(alone(&tokens[*lt]));
        let mut names = Vec::new();
        for (k, &(start, end, comma)) in pieces.iter().enumerate() {
            let (start, end) = (lt + 1 + start, lt + 1 + end);
            decl.extend_from_slice(&tokens[start..end]);
            if k + 1 < pieces.len() {
                decl.push(alone(&tokens[lt + 1 + comma?]));
            }
            if is_punct(&tokens[start], '\'') {
                continue;
            }
            let name = if is_ident(&tokens[start], "const") { start + 1 } else { start };
            names.push((name, comma.map(|c| lt + 1 + c)));
        }
        decl.push(alone(&tokens[*gt]));
        if !names.is_empty() {
            turbofish.push(punct(':', Spacing::Joint));
            turbofish.push(punct(':', Spacing::Alone));
            turbofish.push(alone(&tokens[*lt]));
            for (k, &(name, comma)) in names.iter().enumerate() {
                turbofish.push(tokens[name].clone());
                if k + 1 < names.len() {
                    turbofish.push(match comma {
                        Some(c) => alone(&tokens[c]),
                        None => punct(',', Spacing::Alone),
                    });
                }
            }
            turbofish.push(alone(&tokens[*gt]));
        }
    }

    let inner_name = Ident::new(&format!("_impl_{}", name), name.span());
    let mut inner = Vec::new();
    inner.push(punct('#', Spacing::Alone));
    inner.push(group(
        Delimiter::Bracket,
        vec![
            ident("target_feature"),
            group(
                Delimiter::Parenthesis,
                vec![ident("enable"), punct('=', Spacing::Alone), feature],
            ),
        ],
    ));
    if inline {
        inner.push(punct('#', Spacing::Alone));
        inner.push(group(Delimiter::Bracket, vec![ident("inline")]));
    }
    inner.push(ident("fn"));
    inner.push(TokenTree::Ident(inner_name.clone()));
    inner.extend_from_slice(&decl);
    inner.push(group(Delimiter::Parenthesis, inner_params));
    inner.extend_from_slice(ret);
    inner.extend_from_slice(where_clause);
    inner.push(body_tree);
    inner.push(ident("unsafe"));
    let mut call = vec![TokenTree::Ident(inner_name)];
    call.extend(turbofish);
    call.push(group(Delimiter::Parenthesis, call_args));
    inner.push(group(Delimiter::Brace, call));

    let mut out = Vec::with_capacity(16 + outer_attrs.len() + tokens.len());
    out.push(punct('#', Spacing::Alone));
    out.push(group(
        Delimiter::Bracket,
        vec![ident("inline"), group(Delimiter::Parenthesis, vec![ident("always")])],
    ));
    out.extend(outer_attrs);
    out.extend_from_slice(vis);
    out.push(fn_kw.clone());
    out.push(TokenTree::Ident(name.clone()));
    out.extend(decl);
    out.push(group_at(parens, outer_params));
    out.extend_from_slice(ret);
    out.extend_from_slice(where_clause);
    out.push(group_at(&body, inner));
    Some(out.into_iter().collect())
}
