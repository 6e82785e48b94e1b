//! Compiles the C++ core (every `.cpp` under `src/`) into a static library
//! and links it, with the C++ runtime, into the proc macro.
//!
//! The core is always built with `-O2`: cargo builds proc macros without
//! optimisation by default, and an unoptimised core would slow every
//! expansion down. `CXX` (default `c++`), `CXXFLAGS` (appended) and `AR`
//! (default `ar`) choose the tools.
//!
//! The sources are compiled as a few unity units (each `#include`s a share
//! of the `.cpp` files), one per available job up to four: most of a unit's
//! cost is parsing the standard headers, so this pays it a few times instead
//! of once per file. CMake's default build is a unity build too, so a name
//! clash between two files' internal helpers shows up there as well. Objects
//! whose sources and headers are older than them, and that were built by the
//! same compiler with the same command line, are reused, so editing
//! `src/lib.rs` does not recompile the core.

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

/// Sources only the command-line expander and the tests use.
const NOT_IN_THE_MACRO: [&str; 2] = ["syntax/lexer.cpp", "syntax/unicode_escape.cpp"];

/// The most unity units, whatever the parallelism.
const MAX_UNITS: usize = 4;

struct Unit {
    /// The generated file that includes `members`.
    source: PathBuf,
    members: Vec<PathBuf>,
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
    sources.retain(|s| {
        let rel = s.strip_prefix(&src).unwrap_or(s);
        !NOT_IN_THE_MACRO.iter().any(|n| rel == Path::new(n))
    });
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
    let jobs = jobs();
    let units = unity_units(&sources, jobs.min(MAX_UNITS), &obj_dir)?;
    let stale: Vec<&Unit> = units
        .iter()
        .filter(|u| !same_command || !up_to_date(u, newest_header))
        .collect();
    // Written before compiling, so an interrupted build is never mistaken
    // for a finished one: stale objects stay older than their sources.
    fs::write(&stamp, &command_line)
        .map_err(|e| format!("cannot write {}: {e}", stamp.display()))?;
    compile_all(&cxx, &flags, &stale, jobs)?;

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
    let Some(object) = mtime(&unit.object) else {
        return false;
    };
    let newer = |t: Option<SystemTime>| t.is_some_and(|t| object > t);
    newer(mtime(&unit.source))
        && unit.members.iter().all(|m| newer(mtime(m)))
        && newest_header.is_none_or(|h| object > h)
}

/// Splits `sources` into at most `count` unity units of similar size (largest
/// files first, each into the lightest unit) and writes their files. A unit
/// file is rewritten only when its list changes, so its age stays meaningful.
fn unity_units(sources: &[PathBuf], count: usize, obj_dir: &Path) -> Result<Vec<Unit>, String> {
    let count = count.clamp(1, sources.len().max(1));
    let mut by_size: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|s| (fs::metadata(s).map(|m| m.len()).unwrap_or(0), s))
        .collect();
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let mut groups: Vec<(u64, Vec<PathBuf>)> = vec![(0, Vec::new()); count];
    for (size, source) in by_size {
        if let Some(lightest) = groups.iter_mut().min_by_key(|g| g.0) {
            lightest.0 += size;
            lightest.1.push(source.clone());
        }
    }
    let mut units = Vec::new();
    for (i, (_, mut members)) in groups.into_iter().enumerate() {
        if members.is_empty() {
            continue;
        }
        members.sort();
        let mut text = String::from("// Generated by build.rs: one unity unit of the core.\n");
        for m in &members {
            text.push_str(&format!("#include \"{}\"\n", m.display()));
        }
        let source = obj_dir.join(format!("unity_{i}.cpp"));
        if fs::read_to_string(&source).map_or(true, |old| old != text) {
            fs::write(&source, &text)
                .map_err(|e| format!("cannot write {}: {e}", source.display()))?;
        }
        units.push(Unit {
            object: obj_dir.join(format!("unity_{i}.o")),
            source,
            members,
        });
    }
    Ok(units)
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
