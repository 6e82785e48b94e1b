//! The other crate's `stamp!`: here every `$crate` names
//! `tfwrap_crate_run_pass`, which this crate reaches under no name of its
//! own but `tfwrap_crate_run_pass` (and never as `tfwrap`).
#![cfg(any(target_arch = "x86_64", target_arch = "x86"))]

tfwrap_crate_run_pass::stamp!();
