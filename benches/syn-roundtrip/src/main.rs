//! `syn-roundtrip FILE`: reads FILE, parses it with `syn::parse_file`, prints
//! the syntax tree back to a token string with `quote::ToTokens`, and reports
//! the sizes, so the work cannot be optimised away.

use quote::ToTokens;
use std::process::ExitCode;

fn main() -> ExitCode {
    let Some(path) = std::env::args().nth(1) else {
        eprintln!("usage: syn-roundtrip FILE");
        return ExitCode::from(2);
    };
    let source = match std::fs::read_to_string(&path) {
        Ok(s) => s,
        Err(e) => {
            eprintln!("{path}: {e}");
            return ExitCode::from(2);
        }
    };
    let file = match syn::parse_file(&source) {
        Ok(f) => f,
        Err(e) => {
            eprintln!("{path}: {e}");
            return ExitCode::from(1);
        }
    };
    let printed = file.to_token_stream().to_string();
    println!("ok: {} items, {} bytes printed", file.items.len(), printed.len());
    ExitCode::SUCCESS
}
