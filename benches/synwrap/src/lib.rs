//! A syn-based `unsafe_target_feature` for free functions, written for the
//! benchmarks: the same rewrite as tfwrap's on the functions they generate.
//!
//! `#[synwrap::unsafe_target_feature("avx2")] fn f(args) -> R { body }`
//! becomes
//! `#[inline(always)] fn f(args) -> R { #[target_feature(enable = "avx2")]
//! fn _impl_f(args) -> R { body } unsafe { _impl_f::<T, N>(arg names) } }`,
//! the form tfwrap emits for rustc 1.86 and later.
//! `#[inline]` attributes move to the inner function, a `mut` binding stays
//! only on the inner function's parameter, and a `_` parameter is named
//! `__arg_I__` in the outer function, as tfwrap does. An `unsafe fn` only
//! gains the `target_feature` attribute. Anything else is a compile error.

use proc_macro::TokenStream;
use proc_macro2::TokenStream as TokenStream2;
use quote::{format_ident, quote};
use syn::{parse_macro_input, FnArg, GenericParam, ItemFn, LitStr, Pat};

#[proc_macro_attribute]
pub fn unsafe_target_feature(attr: TokenStream, item: TokenStream) -> TokenStream {
    let feature = parse_macro_input!(attr as LitStr);
    let func = parse_macro_input!(item as ItemFn);
    match rewrite(&feature, func) {
        Ok(tokens) => tokens.into(),
        Err(error) => error.to_compile_error().into(),
    }
}

fn rewrite(feature: &LitStr, func: ItemFn) -> syn::Result<TokenStream2> {
    let ItemFn { attrs, vis, sig, block } = func;
    if sig.unsafety.is_some() {
        return Ok(quote! {
            #[target_feature(enable = #feature)]
            #(#attrs)* #vis #sig #block
        });
    }
    let (inline, outer): (Vec<_>, Vec<_>) =
        attrs.into_iter().partition(|a| a.path.is_ident("inline"));

    let mut outer_sig = sig.clone();
    let mut names = Vec::new();
    for (i, arg) in outer_sig.inputs.iter_mut().enumerate() {
        let FnArg::Typed(typed) = arg else {
            return Err(syn::Error::new_spanned(arg, "methods are not supported here"));
        };
        match &mut *typed.pat {
            Pat::Ident(binding) if binding.by_ref.is_none() && binding.subpat.is_none() => {
                binding.mutability = None;
                names.push(binding.ident.clone());
            }
            Pat::Wild(_) => {
                let name = format_ident!("__arg_{}__", i);
                names.push(name.clone());
                *typed.pat = Pat::Ident(syn::PatIdent {
                    attrs: Vec::new(),
                    by_ref: None,
                    mutability: None,
                    ident: name,
                    subpat: None,
                });
            }
            other => {
                return Err(syn::Error::new_spanned(
                    other,
                    "unsupported by #[unsafe_target_feature(...)]",
                ))
            }
        }
    }

    let inner_name = format_ident!("_impl_{}", sig.ident);
    let mut inner_sig = sig;
    inner_sig.ident = inner_name.clone();

    let turbofish_args: Vec<_> = inner_sig
        .generics
        .params
        .iter()
        .filter_map(|p| match p {
            GenericParam::Type(t) => Some(t.ident.clone()),
            GenericParam::Const(c) => Some(c.ident.clone()),
            GenericParam::Lifetime(_) => None,
        })
        .collect();
    let turbofish = if turbofish_args.is_empty() {
        quote! {}
    } else {
        quote! { ::<#(#turbofish_args),*> }
    };

    Ok(quote! {
        #[inline(always)]
        #(#outer)*
        #vis #outer_sig {
            #[target_feature(enable = #feature)]
            #(#inline)*
            #inner_sig #block
            unsafe { #inner_name #turbofish (#(#names),*) }
        }
    })
}
