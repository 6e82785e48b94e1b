//! Compiles the C++ core (every `.cpp` under `src/`) into a static library
//! and links it, with the C++ runtime, into the proc macro.
//!
//! The core is always built with `-O2`: cargo builds proc macros without
//! optimisation by default, and an unoptimised core would slow every
//! expansion down. `CXX` (default `c++`), `CXXFLAGS` (appended) and `AR`
//! (default `ar`) choose the tools. The standard headers the core includes
//! are precompiled once and shared by every unit. Objects whose sources and
//! headers are older than them, and that were built by the same compiler with
//! the same command line, are reused, so editing `src/lib.rs` does not
//! recompile the core.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Output, Stdio};
use std::time::SystemTime;

fn main() {
    if let Err(message) = run() {
        eprintln!("error: building the tfwrap C++ core failed\n{message}");
        std::process::exit(1);
    }
}

struct Unit {
    source: PathBuf,
    object: PathBuf,
}

fn run() -> Result<(), String> {
    let manifest = PathBuf::from(env_var("CARGO_MANIFEST_DIR")?);
    let out_dir = PathBuf::from(env_var("OUT_DIR")?);
    let src = manifest.join("src");

    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=CXXFLAGS");
    println!("cargo:rerun-if-env-changed=AR");
    // A directory makes cargo rerun this script when any file below it
    // changes or appears, which is how new .cpp files get picked up.
    println!("cargo:rerun-if-changed=src");

    let mut sources = Vec::new();
    let mut headers = Vec::new();
    collect(&src, &mut sources, &mut headers)?;
    sources.sort();

    let cxx = env::var("CXX").unwrap_or_else(|_| "c++".to_string());
    let mut flags: Vec<String> = ["-std=c++20", "-O2", "-fPIC", "-DNDEBUG"]
        .iter()
        .map(|s| s.to_string())
        .collect();
    flags.push(format!("-I{}", src.display()));
    if let Ok(extra) = env::var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(str::to_string));
    }

    let version = compiler_version(&cxx)?;
    let obj_dir = out_dir.join("obj");
    fs::create_dir_all(&obj_dir)
        .map_err(|e| format!("cannot create {}: {e}", obj_dir.display()))?;
    // Objects built by another compiler or command line are stale whatever
    // their age.
    let stamp = obj_dir.join("command");
    let command_line = format!("{version}\n{cxx} {}", flags.join(" "));
    let same_command = fs::read_to_string(&stamp).is_ok_and(|s| s == command_line);
    let newest_header = headers.iter().filter_map(|h| mtime(h)).max();
    let clang = version.contains("clang");
    let all_files: Vec<&PathBuf> = sources.iter().chain(&headers).collect();
    let pch_flags = precompiled_header(&cxx, &flags, clang, &all_files, &out_dir, same_command);
    flags.extend(pch_flags);

    let units: Vec<Unit> = sources
        .iter()
        .map(|source| {
            let rel = source.strip_prefix(&src).unwrap_or(source);
            let name = rel.to_string_lossy().replace(['/', '\\'], "__");
            Unit {
                source: source.clone(),
                object: obj_dir.join(format!("{name}.o")),
            }
        })
        .collect();
    let stale: Vec<&Unit> = units
        .iter()
        .filter(|u| !same_command || !up_to_date(u, newest_header))
        .collect();
    // Written before compiling, so an interrupted build is never mistaken
    // for a finished one: stale objects stay older than their sources.
    fs::write(&stamp, &command_line)
        .map_err(|e| format!("cannot write {}: {e}", stamp.display()))?;
    compile_all(&cxx, &flags, &stale, jobs())?;

    let lib = out_dir.join("libtfwrap_core.a");
    let _ = fs::remove_file(&lib);
    let ar = env::var("AR").unwrap_or_else(|_| "ar".to_string());
    let mut archive = Command::new(&ar);
    archive
        .arg("crs")
        .arg(&lib)
        .args(units.iter().map(|u| &u.object));
    let output = archive
        .output()
        .map_err(|e| format!("could not run the archiver `{ar}`: {e}\nset AR to an archiver"))?;
    if !output.status.success() {
        return Err(format!(
            "`{ar}` failed:\n{}",
            String::from_utf8_lossy(&output.stderr)
        ));
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=tfwrap_core");
    let target = env::var("TARGET").unwrap_or_default();
    let runtime = if target.contains("apple") || target.contains("freebsd") {
        "c++"
    } else {
        "stdc++"
    };
    println!("cargo:rustc-link-lib={runtime}");
    Ok(())
}

/// `$CXX --version`, which also tells whether the compiler can be run.
fn compiler_version(cxx: &str) -> Result<String, String> {
    let output = Command::new(cxx).arg("--version").output().map_err(|e| {
        format!(
            "could not run the C++ compiler `{cxx}`: {e}\n\
             tfwrap needs a C++20 compiler: install one (g++ 12 or clang 14 or newer) \
             or set CXX to its path"
        )
    })?;
    Ok(String::from_utf8_lossy(&output.stdout).trim().to_string())
}

/// Precompiles every standard header the core includes, once, and returns
/// the flags that make each unit use it. Parsing the standard headers again
/// in every unit is over a third of the core's build time. Any failure only
/// costs that time: the units are then compiled without it.
fn precompiled_header(
    cxx: &str,
    flags: &[String],
    clang: bool,
    files: &[&PathBuf],
    out_dir: &Path,
    same_command: bool,
) -> Vec<String> {
    let mut std_headers = std::collections::BTreeSet::new();
    for file in files {
        let Ok(text) = fs::read_to_string(file) else {
            continue;
        };
        for line in text.lines() {
            let line = line.trim_start();
            if let Some(rest) = line.strip_prefix("#include <") {
                if let Some((name, _)) = rest.split_once('>') {
                    std_headers.insert(name.to_string());
                }
            }
        }
    }
    let mut content = String::from("// Generated by build.rs: the standard headers of the core.\n");
    for name in &std_headers {
        content.push_str(&format!("#include <{name}>\n"));
    }
    let header = out_dir.join("tfwrap_std.hpp");
    let pch = out_dir.join(if clang {
        "tfwrap_std.hpp.pch"
    } else {
        "tfwrap_std.hpp.gch"
    });
    let unchanged = fs::read_to_string(&header).is_ok_and(|old| old == content);
    if !(unchanged && same_command && pch.exists()) {
        let _ = fs::remove_file(&pch);
        let built = fs::write(&header, &content).is_ok()
            && Command::new(cxx)
                .args(flags)
                .args(["-x", "c++-header"])
                .arg(&header)
                .arg("-o")
                .arg(&pch)
                .output()
                .is_ok_and(|o| o.status.success());
        if !built {
            let _ = fs::remove_file(&pch);
            println!(
                "cargo:warning=tfwrap: no precompiled header; the C++ core builds without one"
            );
            return Vec::new();
        }
    }
    let mut out = Vec::new();
    if clang {
        out.push("-include-pch".to_string());
        out.push(pch.display().to_string());
    } else {
        out.push("-include".to_string());
        out.push(header.display().to_string());
        out.push("-Winvalid-pch".to_string());
    }
    out
}

fn env_var(name: &str) -> Result<String, String> {
    env::var(name).map_err(|_| format!("cargo did not set {name}"))
}

fn collect(
    dir: &Path,
    sources: &mut Vec<PathBuf>,
    headers: &mut Vec<PathBuf>,
) -> Result<(), String> {
    let entries = fs::read_dir(dir).map_err(|e| format!("cannot read {}: {e}", dir.display()))?;
    for entry in entries {
        let path = entry
            .map_err(|e| format!("cannot read {}: {e}", dir.display()))?
            .path();
        if path.is_dir() {
            collect(&path, sources, headers)?;
        } else {
            match path.extension().and_then(|e| e.to_str()) {
                Some("cpp") => sources.push(path),
                Some("hpp" | "h") => headers.push(path),
                _ => {}
            }
        }
    }
    Ok(())
}

fn mtime(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

fn up_to_date(unit: &Unit, newest_header: Option<SystemTime>) -> bool {
    let (Some(object), Some(source)) = (mtime(&unit.object), mtime(&unit.source)) else {
        return false;
    };
    object > source && newest_header.is_none_or(|h| object > h)
}

fn jobs() -> usize {
    env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse().ok())
        .or_else(|| std::thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .max(1)
}

/// Runs up to `jobs` compiler processes at a time and waits for all of them;
/// reports every failed unit with the compiler's own messages.
fn compile_all(cxx: &str, flags: &[String], units: &[&Unit], jobs: usize) -> Result<(), String> {
    let mut running: Vec<(&Unit, Child)> = Vec::new();
    let mut failures = Vec::new();
    let mut pending = units.iter();
    loop {
        while running.len() < jobs {
            let Some(unit) = pending.next() else { break };
            let _ = fs::remove_file(&unit.object);
            let child = Command::new(cxx)
                .args(flags)
                .arg("-c")
                .arg(&unit.source)
                .arg("-o")
                .arg(&unit.object)
                .stdout(Stdio::piped())
                .stderr(Stdio::piped())
                .spawn()
                .map_err(|e| {
                    format!(
                        "could not run the C++ compiler `{cxx}`: {e}\n\
                         tfwrap needs a C++20 compiler: install one (g++ 12 or clang 14 or newer) \
                         or set CXX to its path"
                    )
                });
            match child {
                Ok(child) => running.push((unit, child)),
                Err(message) => {
                    wait_all(running);
                    return Err(message);
                }
            }
        }
        if running.is_empty() {
            break;
        }
        // Wait for the oldest job; the pipes are drained by wait_with_output.
        let (unit, child) = running.remove(0);
        match child.wait_with_output() {
            Ok(output) if output.status.success() => {}
            Ok(output) => failures.push(describe(cxx, unit, &output)),
            Err(e) => failures.push(format!("{}: {e}", unit.source.display())),
        }
    }
    if failures.is_empty() {
        Ok(())
    } else {
        Err(failures.join("\n"))
    }
}

fn wait_all(running: Vec<(&Unit, Child)>) {
    for (_, child) in running {
        let _ = child.wait_with_output();
    }
}

fn describe(cxx: &str, unit: &Unit, output: &Output) -> String {
    format!(
        "`{cxx}` failed to compile {} ({}):\n{}{}",
        unit.source.display(),
        output.status,
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    )
}
