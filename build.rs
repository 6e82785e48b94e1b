//! Compiles the C++ core (every `.cpp` under `src/`, except the lexer folder
//! that only the command-line expander and the tests use) into a static
//! library and links it, with the C++ runtime, into the proc macro.
//!
//! The core is always built optimised, at `-O1`, whatever the cargo profile:
//! cargo builds proc macros without optimisation by default, and an
//! unoptimised core would slow every expansion down. `-O1` compiles in about
//! 60 % of the time `-O2` takes and expands about 15 % slower
//! (docs/benchmarks.md has the figures); `CXXFLAGS` is appended, so
//! `CXXFLAGS=-O2` restores the faster, slower-to-build core. The compiler
//! (default `c++`; a value with spaces such as `ccache c++` is a wrapper
//! followed by the compiler, unless the whole value names a file), the extra
//! flags and the archiver (default `ar`) are read from the variables C and
//! C++ builds already use (the `cc` crate's, read by most `-sys` crates), the
//! first one set and not blank: `CXX_<host>`, `CXX_<host with underscores>`
//! (`CXX_x86_64-unknown-linux-gnu`, `CXX_x86_64_unknown_linux_gnu`),
//! `HOST_CXX`, `CXX`; the same for `CXXFLAGS` and `AR`. A proc macro runs in
//! the compiler, so `<host>` is cargo's `HOST`: a user cross-compiling with
//! `--target` keeps `CXX_<target>` and `TARGET_CXX` for the target's C++ code,
//! and this script never reads them (cargo also gives a proc macro's build
//! script the host as `TARGET`).
//!
//! The sources are compiled as a few unity units (each `#include`s a share
//! of the `.cpp` files): every unit parses the standard and core headers
//! again and instantiates the containers and `Result`s it uses again
//! (`UNIT_BASE_MS`), so fewer units cost less cpu and more units less wall
//! time. The units are balanced by a rule, `cost`: a file's bytes of code,
//! where lines of data (a table of numbers, as the generated Unicode tables
//! are) and comments count nothing, since they cost the compiler next to
//! nothing. The count is the smallest, up to the available jobs and
//! `MAX_UNITS`, whose slowest unit is within a tenth of the best one
//! reachable: the least wall time first, then the least cpu. CMake's default build is a unity
//! build too, so a name clash between two files' internal helpers shows up
//! there as well.
//!
//! Cargo decides when this script runs again: it is told about every C++
//! file and every folder below `src/` (a folder catches files added to it),
//! and about the tool variables. `src/` itself is not named, since it holds
//! `src/lib.rs`: editing the shim only recompiles the shim. A `.cpp` file
//! added directly in `src/` is picked up with the first change to a C++ file
//! that uses it. Each run compiles every unit.
//!
//! The script keeps to Rust 1.63 (Debian 12's rustc), as `Cargo.toml` says.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Output, Stdio};

fn main() {
    if let Err(message) = run() {
        eprintln!("error: building the tfwrap C++ core failed\n{}", message);
        std::process::exit(1);
    }
}

/// The folder below `src/` whose sources only the command-line expander and
/// the tests use.
const NOT_IN_THE_MACRO: &str = "lexer";

/// The most unity units, whatever the parallelism. Past eight the largest
/// files bound the slowest unit: ten units built the core no sooner than
/// seven, for another 1.6 cpu-seconds.
const MAX_UNITS: usize = 8;

/// The cost of a unit besides its files, in milliseconds of g++ 12 at `-O1`:
/// the headers, and the templates (vectors, optionals, `Result`s) that every
/// unit instantiates again. A file that includes every header of the core
/// and nothing else measures it.
const UNIT_BASE_MS: u64 = 250;

/// The estimated compile cost of one byte of code inside a unit, in
/// thousandths of a millisecond of g++ 12 at `-O1`: the whole core as one
/// unit, less `UNIT_BASE_MS`, over the `code_bytes` of its files.
const MICRO_MS_PER_BYTE: u64 = 15;

struct Unit {
    /// The generated file that includes the unit's sources.
    source: PathBuf,
    object: PathBuf,
}

/// The minor version of the compiler that builds this crate, which is the
/// one that compiles the macro's output (`$RUSTC`, default `rustc`). When the
/// version cannot be read, 0, and a warning says so: the core then emits the
/// forms that every supported compiler accepts.
fn rustc_minor() -> u32 {
    let rustc = env::var("RUSTC").unwrap_or_else(|_| "rustc".to_string());
    let (minor, warning) = rustc_version(&rustc);
    if let Some(warning) = warning {
        println!("cargo:warning={}", warning);
    }
    minor
}

/// Runs `rustc -vV` and reads the minor version from its `release:` line;
/// when there is none to read, 0 and the one-line warning that says why.
/// `-vV` rather than `--version`: its lines are named, so lines that a
/// wrapper prints before or after rustc's own are told apart and skipped.
fn rustc_version(rustc: &str) -> (u32, Option<String>) {
    let reason = match Command::new(rustc).arg("-vV").stdin(Stdio::null()).output() {
        Err(e) => format!("it could not be run: {}", e),
        Ok(output) if !output.status.success() => format!("`-vV` failed with {}", output.status),
        Ok(output) => {
            let text = String::from_utf8_lossy(&output.stdout);
            match (rustc_minor_from(&text), release_line(&text)) {
                (Some(minor), _) => return (minor, None),
                (None, None) => "`-vV` printed no `release:` line".to_string(),
                (None, Some(release)) => {
                    format!("`-vV` printed `release: {}`, not a 1.x version", release)
                }
            }
        }
    };
    let warning = format!(
        "could not read the version of `{}` ({}), so the macros emit the forms every \
         supported compiler accepts: an `unsafe fn` under `#[forbid(unsafe_op_in_unsafe_fn)]` \
         where Rust 1.86 and later take a safe `#[target_feature]` fn",
        rustc, reason
    );
    (0, Some(warning))
}

/// The minor version that the output of `rustc -vV` names, if it names one.
fn rustc_minor_from(text: &str) -> Option<u32> {
    release_line(text).and_then(release_minor)
}

/// The value of the first `release:` line (`release: 1.86.0-nightly` gives
/// `1.86.0-nightly`); the other lines, rustc's or a wrapper's, are skipped.
fn release_line(text: &str) -> Option<&str> {
    for line in text.lines() {
        if let Some(value) = line.trim().strip_prefix("release:") {
            return Some(value.trim());
        }
    }
    None
}

/// The minor version of a release `1.MINOR.PATCH`: `1.86.0` gives 86. A
/// pre-release (anything after a `-`: `1.86.0-nightly`, `-beta.3`, `-dev`)
/// counts as the release before it, since a feature stabilised in 1.86 may
/// not be in every 1.86 nightly. Any other major version, or anything but
/// three numbers, gives nothing.
fn release_minor(release: &str) -> Option<u32> {
    let (version, pre_release) = match release.find('-') {
        Some(dash) => (&release[..dash], true),
        None => (release, false),
    };
    let mut fields = version.split('.');
    let mut numbers = [0u32; 3];
    for number in numbers.iter_mut() {
        let field = fields.next()?;
        if field.is_empty() || !field.bytes().all(|b| b.is_ascii_digit()) {
            return None;
        }
        *number = field.parse().ok()?;
    }
    if fields.next().is_some() || numbers[0] != 1 {
        return None;
    }
    let minor = numbers[1];
    if pre_release && minor > 0 {
        Some(minor - 1)
    } else {
        Some(minor)
    }
}

fn run() -> Result<(), String> {
    let manifest = PathBuf::from(env_var("CARGO_MANIFEST_DIR")?);
    let out_dir = PathBuf::from(env_var("OUT_DIR")?);
    let src = manifest.join("src");

    println!("cargo:rustc-env=TFWRAP_RUSTC_MINOR={}", rustc_minor());
    let host = env::var("HOST").unwrap_or_default();
    let cxx_var = tool_var("CXX", &host);
    let flags_var = tool_var("CXXFLAGS", &host);
    let ar_var = tool_var("AR", &host);
    let mut sources = Vec::new();
    collect(&src, &src.join(NOT_IN_THE_MACRO), &mut sources)?;
    sort_stable(&mut sources, &|a: &PathBuf, b: &PathBuf| a < b);

    let (cxx, mut flags) = compiler(&cxx_var);
    // Hidden visibility: the core is linked statically into the macro's
    // library and only the shim calls into it, so none of its functions is
    // exported or can be interposed; calls between them are then direct,
    // and the compiler may inline and specialise across them.
    for flag in ["-std=c++20", "-O1", "-fPIC", "-fvisibility=hidden", "-DNDEBUG"] {
        flags.push(flag.to_string());
    }
    flags.push(format!("-I{}", src.display()));
    if let Some((_, extra)) = &flags_var {
        push_words(extra, &mut flags);
    }

    let obj_dir = out_dir.join("obj");
    fs::create_dir_all(&obj_dir)
        .map_err(|e| format!("cannot create {}: {}", obj_dir.display(), e))?;
    let jobs = jobs();
    let units = unity_units(&sources, jobs.min(MAX_UNITS), &obj_dir)?;
    compile_all(&cxx, &cxx_var, &flags, &units, jobs)?;

    let lib = out_dir.join("libtfwrap_core.a");
    let _ = fs::remove_file(&lib);
    let ar = match &ar_var {
        Some((_, value)) => value.trim().to_string(),
        None => "ar".to_string(),
    };
    let mut archive = Command::new(&ar);
    archive.arg("crs").arg(&lib);
    for unit in &units {
        archive.arg(&unit.object);
    }
    let output = archive.output().map_err(|e| {
        format!(
            "could not run the archiver `{}`{}: {}\nset AR to an archiver",
            ar,
            from_var(&ar_var),
            e
        )
    })?;
    if !output.status.success() {
        return Err(format!(
            "`{}` failed:\n{}",
            ar,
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
    println!("cargo:rustc-link-lib={}", runtime);
    Ok(())
}

/// A tool variable that was set: its name and its value.
type ToolVar = Option<(String, String)>;

/// The first of `NAME_<host>`, `NAME_<host with underscores>`, `HOST_NAME`
/// and `NAME` that is set to something other than blanks, as the `cc` crate
/// reads them for the host; cargo is told about all of them.
fn tool_var(name: &str, host: &str) -> ToolVar {
    let mut names = Vec::with_capacity(4);
    if !host.is_empty() {
        names.push(format!("{}_{}", name, host));
        let underscored = format!("{}_{}", name, host.replace('-', "_"));
        if underscored != names[0] {
            names.push(underscored);
        }
    }
    names.push(format!("HOST_{}", name));
    names.push(name.to_string());
    let mut found = None;
    for var in names {
        println!("cargo:rerun-if-env-changed={}", var);
        if found.is_some() {
            continue;
        }
        if let Ok(value) = env::var(&var) {
            if !value.trim().is_empty() {
                found = Some((var, value));
            }
        }
    }
    found
}

/// " (from NAME)" for a tool a variable chose, for the error messages.
fn from_var(var: &ToolVar) -> String {
    match var {
        Some((name, _)) => format!(" (from {})", name),
        None => String::new(),
    }
}

/// The compiler and the arguments that come before the flags: the variable's
/// value is either a path to the compiler (kept whole when a file of that
/// name exists, spaces and all) or words split at whitespace, such as
/// `ccache c++` or `sccache clang++ -stdlib=libc++`.
fn compiler(var: &ToolVar) -> (String, Vec<String>) {
    let value = match var {
        Some((_, value)) => value.trim(),
        None => "",
    };
    if value.is_empty() {
        return ("c++".to_string(), Vec::new());
    }
    if Path::new(value).is_file() {
        return (value.to_string(), Vec::new());
    }
    let mut words = Vec::new();
    push_words(value, &mut words);
    if words.is_empty() {
        return ("c++".to_string(), words);
    }
    let program = words.remove(0);
    (program, words)
}

fn push_words(text: &str, words: &mut Vec<String>) {
    for word in text.split_whitespace() {
        words.push(word.to_string());
    }
}

fn env_var(name: &str) -> Result<String, String> {
    env::var(name).map_err(|_| format!("cargo did not set {}", name))
}

/// Collects the `.cpp` files below `dir`, skipping the folder `skip`, and
/// tells cargo about every C++ file and folder met.
fn collect(dir: &Path, skip: &Path, sources: &mut Vec<PathBuf>) -> Result<(), String> {
    let entries = fs::read_dir(dir).map_err(|e| format!("cannot read {}: {}", dir.display(), e))?;
    for entry in entries {
        let path = entry
            .map_err(|e| format!("cannot read {}: {}", dir.display(), e))?
            .path();
        if path.is_dir() {
            if path != skip {
                println!("cargo:rerun-if-changed={}", path.display());
                collect(&path, skip, sources)?;
            }
            continue;
        }
        let ext = path.extension().and_then(|e| e.to_str());
        if matches!(ext, Some("cpp") | Some("hpp") | Some("h")) {
            println!("cargo:rerun-if-changed={}", path.display());
        }
        if ext == Some("cpp") {
            sources.push(path);
        }
    }
    Ok(())
}

/// The estimated compile cost of `source` inside a unit, in milliseconds:
/// its bytes of code (`code_bytes`) at `MICRO_MS_PER_BYTE`.
fn cost(source: &Path) -> u64 {
    let text = fs::read_to_string(source).unwrap_or_default();
    (code_bytes(&text) * MICRO_MS_PER_BYTE / 1000).max(1)
}

/// The bytes of `text` a compiler spends its time on: every line but blank
/// ones, comments (`//`) and lines of data, which hold nothing but digits,
/// hex digits, `x`, commas, braces and spaces (`{0x300, 0x36f},`).
fn code_bytes(text: &str) -> u64 {
    let mut bytes = 0;
    for line in text.lines() {
        let line = line.trim();
        let data = line
            .bytes()
            .all(|b| b.is_ascii_hexdigit() || matches!(b, b'x' | b',' | b'{' | b'}' | b' '));
        if !(line.is_empty() || line.starts_with("//") || data) {
            bytes += line.len() as u64 + 1;
        }
    }
    bytes
}

/// Sorts `items`, keeping the order of equal ones. An insertion sort: plenty
/// for a few dozen files, and far less code than the standard library's
/// sorts (this script is compiled, unoptimised, on every clean build).
fn sort_stable<T>(items: &mut [T], before: &dyn Fn(&T, &T) -> bool) {
    for i in 1..items.len() {
        let mut j = i;
        while j > 0 && before(&items[j], &items[j - 1]) {
            items.swap(j, j - 1);
            j -= 1;
        }
    }
}

/// Deals the files in `order` (indexes into `costs`, dearest first), each to
/// the cheapest of `count` groups (the first of equally cheap ones); returns
/// the group of every file and the estimated cost of the dearest group.
fn balance(order: &[usize], costs: &[u64], count: usize) -> (Vec<usize>, u64) {
    let mut totals = vec![0u64; count];
    let mut group_of = vec![0usize; costs.len()];
    for &file in order {
        let mut cheapest = 0;
        for g in 1..count {
            if totals[g] < totals[cheapest] {
                cheapest = g;
            }
        }
        totals[cheapest] += costs[file];
        group_of[file] = cheapest;
    }
    let mut dearest = 0;
    for &total in &totals {
        dearest = dearest.max(total);
    }
    (group_of, dearest + UNIT_BASE_MS)
}

/// Splits `sources` (sorted) into at most `most` unity units balanced by
/// their estimated cost, as few as keep the slowest unit within a tenth of
/// the fastest split, and writes their files.
fn unity_units(
    sources: &[PathBuf],
    most: usize,
    obj_dir: &Path,
) -> Result<Vec<Unit>, String> {
    let most = most.clamp(1, sources.len().max(1));
    let mut costs = Vec::with_capacity(sources.len());
    let mut order = Vec::with_capacity(sources.len());
    for (i, source) in sources.iter().enumerate() {
        costs.push(cost(source));
        order.push(i);
    }
    // Dearest first; among equal costs the sources stay in path order.
    sort_stable(&mut order, &|a: &usize, b: &usize| costs[*a] > costs[*b]);
    let mut splits = Vec::with_capacity(most);
    for count in 1..=most {
        splits.push(balance(&order, &costs, count));
    }
    let mut best = u64::MAX;
    for split in &splits {
        best = best.min(split.1);
    }
    let mut chosen = 0;
    while splits[chosen].1 * 10 > best * 11 {
        chosen += 1;
    }
    let group_of = &splits[chosen].0;
    let mut units = Vec::new();
    for group in 0..=chosen {
        let mut text = String::from("// Generated by build.rs: one unity unit of the core.\n");
        let mut empty = true;
        for (i, source) in sources.iter().enumerate() {
            if group_of[i] == group {
                text.push_str(&format!("#include \"{}\"\n", source.display()));
                empty = false;
            }
        }
        if empty {
            continue;
        }
        let source = obj_dir.join(format!("unity_{}.cpp", group));
        fs::write(&source, &text)
            .map_err(|e| format!("cannot write {}: {}", source.display(), e))?;
        units.push(Unit {
            object: obj_dir.join(format!("unity_{}.o", group)),
            source,
        });
    }
    Ok(units)
}

fn jobs() -> usize {
    if let Ok(n) = env::var("NUM_JOBS") {
        if let Ok(n) = n.parse::<usize>() {
            return n.max(1);
        }
    }
    match std::thread::available_parallelism() {
        Ok(n) => n.get(),
        Err(_) => 1,
    }
}

fn no_compiler(cxx: &str, var: &ToolVar, e: std::io::Error) -> String {
    format!(
        "could not run the C++ compiler `{}`{}: {}\n\
         tfwrap needs a C++20 compiler: install one (g++ 11 or clang 13 or newer) \
         or set CXX to its path",
        cxx,
        from_var(var),
        e
    )
}

/// Runs up to `jobs` compiler processes at a time and waits for all of them;
/// reports every failed unit with the compiler's own messages.
fn compile_all(
    cxx: &str,
    cxx_var: &ToolVar,
    flags: &[String],
    units: &[Unit],
    jobs: usize,
) -> Result<(), String> {
    let mut running: Vec<(&Unit, Child)> = Vec::new();
    let mut failures = Vec::new();
    let mut pending = units.iter();
    loop {
        while running.len() < jobs {
            let unit = match pending.next() {
                Some(unit) => unit,
                None => break,
            };
            let _ = fs::remove_file(&unit.object);
            let child = Command::new(cxx)
                .args(flags)
                .arg("-c")
                .arg(&unit.source)
                .arg("-o")
                .arg(&unit.object)
                .stdout(Stdio::piped())
                .stderr(Stdio::piped())
                .spawn();
            match child {
                Ok(child) => running.push((unit, child)),
                Err(e) => {
                    for (_, child) in running {
                        let _ = child.wait_with_output();
                    }
                    return Err(no_compiler(cxx, cxx_var, e));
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
            Err(e) => failures.push(format!("{}: {}", unit.source.display(), e)),
        }
    }
    if failures.is_empty() {
        return Ok(());
    }
    let mut message = String::new();
    for failure in &failures {
        if !message.is_empty() {
            message.push('\n');
        }
        message.push_str(failure);
    }
    Err(message)
}

fn describe(cxx: &str, unit: &Unit, output: &Output) -> String {
    format!(
        "`{}` failed to compile {} ({}):\n{}{}",
        cxx,
        unit.source.display(),
        output.status,
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    )
}

// Run by tests/scripts/build_rs_version.sh, which compiles this file with
// `rustc --test`; cargo never builds them.
#[cfg(test)]
mod tests {
    use super::code_bytes;

    /// Lines of data and comments cost nothing; every other line its bytes.
    #[test]
    fn code_bytes_leave_out_data_and_comments() {
        let cases: &[(&str, u64)] = &[
            ("", 0),
            ("// a comment\n   // another\n", 0),
            ("  {0x300, 0x36f},\n{0xfe20, 0xfe2f}, {1, 2}\n", 0),
            ("int f() { return 1; }\n", 22),
            ("  x = 0x1f;  \n// c\n{0x1, 0x2},\n", 10),
            ("{\n}\n", 0),
            ("abc, fed\n", 0),
            ("ghi, jkl\n", 9),
        ];
        for &(text, want) in cases {
            assert_eq!(code_bytes(text), want, "{:?}", text);
        }
    }

    use super::{rustc_minor_from, rustc_version};
    use std::fs;
    use std::os::unix::fs::PermissionsExt;

    /// What `rustc -vV` prints, for the release `r`.
    fn vv(r: &str) -> String {
        format!(
            "rustc {r} (0123456789ab 2025-01-01)\nbinary: rustc\n\
             commit-hash: 0123456789abcdef\ncommit-date: 2025-01-01\n\
             host: x86_64-unknown-linux-gnu\nrelease: {r}\nLLVM version: 19.1.0\n",
            r = r
        )
    }

    fn text(s: &str) -> String {
        s.to_string()
    }

    #[test]
    fn the_release_line_gives_the_minor_version() {
        let cases: &[(&str, String, Option<u32>)] = &[
            ("release", vv("1.95.0"), Some(95)),
            ("first with the safe form", vv("1.86.0"), Some(86)),
            // A pre-release counts as the release before it.
            ("nightly", vv("1.86.0-nightly"), Some(85)),
            ("beta", vv("1.86.0-beta.3"), Some(85)),
            ("dev", vv("1.86.0-dev"), Some(85)),
            ("any pre-release", vv("1.95.0-whatever"), Some(94)),
            ("pre-release of 1.0", vv("1.0.0-alpha"), Some(0)),
            // A wrapper's lines around rustc's are skipped.
            (
                "line before",
                format!("sccache 0.8.1: hit\n{}", vv("1.95.0")),
                Some(95),
            ),
            (
                "lines after",
                format!("{}release notes: none\n", vv("1.95.0")),
                Some(95),
            ),
            ("release line alone", text("release: 1.63.0\n"), Some(63)),
            ("CRLF", vv("1.95.0").replace('\n', "\r\n"), Some(95)),
            // Nothing to read.
            (
                "--version output",
                text("rustc 1.95.0 (0123456789ab 2025-01-01)\n"),
                None,
            ),
            ("empty", String::new(), None),
            ("major 2", vv("2.0.0"), None),
            ("major 0", vv("0.95.0"), None),
            ("two fields", text("release: 1.95\n"), None),
            ("four fields", text("release: 1.95.0.1\n"), None),
            ("a word", text("release: banana\n"), None),
            ("a sign", text("release: 1.+95.0\n"), None),
            ("blank release", text("release:\n"), None),
            ("garbage", text("\u{fffd}\u{fffd}#!%\n\n:::\n"), None),
        ];
        let mut failures = Vec::new();
        for (name, text, want) in cases {
            let got = rustc_minor_from(text);
            if got != *want {
                failures.push(format!("{}: got {:?}, expected {:?}", name, got, want));
            }
        }
        assert!(failures.is_empty(), "\n{}", failures.join("\n"));
    }

    // One test runs every fake compiler, one after the other: a script that
    // is written while another thread spawns a process can fail to run
    // ("text file busy").
    #[test]
    fn reading_a_compiler_gives_its_version_or_a_warning() {
        let out = |release: &str| format!("printf '%s' '{}'", vv(release));
        let no_release = Some("(`-vV` printed no `release:` line)");
        // name | the fake rustc's shell commands (none: no such file) |
        // minor | the reason the warning gives (none: no warning)
        let cases: Vec<(&str, String, u32, Option<&str>)> = vec![
            ("release", out("1.95.0"), 95, None),
            ("nightly", out("1.86.0-nightly"), 85, None),
            ("beta", out("1.86.0-beta.3"), 85, None),
            ("dev", out("1.86.0-dev"), 85, None),
            (
                "wrapper line first",
                format!("echo 'cache: on'; {}", out("1.95.0")),
                95,
                None,
            ),
            (
                "wrapper line after",
                format!("{}; echo done", out("1.95.0")),
                95,
                None,
            ),
            (
                "stderr",
                format!("echo 'note' >&2; {}", out("1.95.0")),
                95,
                None,
            ),
            (
                "non-zero exit",
                format!("{}; exit 3", out("1.95.0")),
                0,
                Some("(`-vV` failed with exit status: 3)"),
            ),
            (
                "missing command",
                String::new(),
                0,
                Some("(it could not be run: "),
            ),
            (
                "garbage",
                text("echo 'hello, world'; echo ':::'"),
                0,
                no_release,
            ),
            ("no output", text("true"), 0, no_release),
            (
                "release 2.0.0",
                out("2.0.0"),
                0,
                Some("(`-vV` printed `release: 2.0.0`, not a 1.x version)"),
            ),
            (
                "release garbage",
                text("echo 'release: one'"),
                0,
                Some("(`-vV` printed `release: one`, not a 1.x version)"),
            ),
        ];
        let dir = std::env::temp_dir().join(format!("tfwrap-build-rs-{}", std::process::id()));
        let _ = fs::remove_dir_all(&dir);
        fs::create_dir_all(&dir).unwrap();
        let mut failures = Vec::new();
        for (i, (name, body, want_minor, want_reason)) in cases.iter().enumerate() {
            let rustc = dir.join(format!("rustc{}", i));
            if !body.is_empty() {
                // Only `-vV` is answered.
                let script = format!("#!/bin/sh\n[ \"$*\" = -vV ] || exit 64\n{}\n", body);
                fs::write(&rustc, script).unwrap();
                fs::set_permissions(&rustc, fs::Permissions::from_mode(0o755)).unwrap();
            }
            let rustc = rustc.to_str().unwrap();
            let (minor, warning) = rustc_version(rustc);
            if minor != *want_minor {
                failures.push(format!(
                    "{}: minor {}, expected {}",
                    name, minor, want_minor
                ));
            }
            match (want_reason, &warning) {
                (None, None) => {}
                (None, Some(warning)) => failures.push(format!("{}: warns: {}", name, warning)),
                (Some(_), None) => failures.push(format!("{}: no warning", name)),
                (Some(reason), Some(warning)) => {
                    let start = format!("could not read the version of `{}` {}", rustc, reason);
                    let form = "an `unsafe fn` under `#[forbid(unsafe_op_in_unsafe_fn)]`";
                    if !warning.starts_with(&start)
                        || !warning.contains(form)
                        || warning.contains('\n')
                    {
                        failures.push(format!(
                            "{}: warning `{}`, expected `{}...`",
                            name, warning, start
                        ));
                    }
                }
            }
        }
        let _ = fs::remove_dir_all(&dir);
        assert!(failures.is_empty(), "\n{}", failures.join("\n"));
    }
}
