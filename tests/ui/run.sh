#!/usr/bin/env bash
# UI tests: compiles every fixture under tests/ui/ with rustc and the built
# proc macro, and compares rustc's diagnostics with the expectations written
# in the fixture (see tests/ui/README.md). Fixtures marked `//@ check-expand`
# are also run through tfwrap-expand, whose errors must be the same.
#
#   tests/ui/run.sh [--bless | --expand-only] [FIXTURE.rs ...]
#
# --bless rewrites the expectations of the given (or all) fixtures from what
# rustc reports now. --expand-only checks only tfwrap-expand and needs no Rust
# toolchain. tfwrap-expand is $TFWRAP_EXPAND, or is built with cmake in
# build-ui/. Exit status: 0 all pass, 1 a fixture failed, 2 bad usage, 77 no
# Rust toolchain.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
export PATH="$HOME/.cargo/bin:$PATH"
export LC_ALL=C

bless=0
expand_only=0
fixtures=()
for arg in "$@"; do
  case "$arg" in
    --bless) bless=1 ;;
    --expand-only) expand_only=1 ;;
    -*) echo "unknown option $arg" >&2; exit 2 ;;
    *) fixtures+=("$(cd "$(dirname "$arg")" && pwd)/$(basename "$arg")") ;;
  esac
done
if [ ${#fixtures[@]} -eq 0 ]; then
  mapfile -t fixtures < <(find "$here" -name '*.rs' -not -path '*/target/*' | sort)
fi

if [ "$bless" = 1 ] && [ "$expand_only" = 1 ]; then
  echo "--bless and --expand-only do not go together" >&2
  exit 2
fi

if [ "$expand_only" = 0 ]; then
  if ! command -v cargo >/dev/null 2>&1 || ! command -v rustc >/dev/null 2>&1; then
    echo "skipped: cargo or rustc not found"
    exit 77
  fi

  # Build the proc macro once and find the library cargo made.
  export CARGO_TARGET_DIR="$root/target/ui"
  macro_lib=$(cd "$root" && cargo build --offline --quiet --message-format=json-render-diagnostics |
    grep '"kind":\["proc-macro"\]' | grep -o '"filenames":\["[^"]*"' | sed 's/.*\["//; s/"$//' | tail -n 1)
  if [ -z "$macro_lib" ] || [ ! -f "$macro_lib" ]; then
    echo "could not find the built tfwrap proc macro" >&2
    exit 1
  fi
fi

# A fixture opts in to the tfwrap-expand check with a directive line.
checks_expand() { grep -q '^//@ *check-expand *$' "$1"; }

# tfwrap-expand, found or built only when some fixture asks for it.
expand_bin=""
for fixture in "${fixtures[@]}"; do
  checks_expand "$fixture" || continue
  expand_bin="${TFWRAP_EXPAND:-}"
  if [ -z "$expand_bin" ]; then
    if ! command -v cmake >/dev/null 2>&1; then
      echo "tfwrap-expand is needed: set TFWRAP_EXPAND or install cmake" >&2
      exit 1
    fi
    if ! log=$( ([ -f "$root/build-ui/CMakeCache.txt" ] || cmake -S "$root" -B "$root/build-ui") 2>&1 &&
      cmake --build "$root/build-ui" --target tfwrap-expand -j8 2>&1); then
      printf '%s\n' "$log" | tail -n 30 >&2
      echo "could not build tfwrap-expand in build-ui/" >&2
      exit 1
    fi
    expand_bin="$root/build-ui/tfwrap-expand"
  fi
  if [ ! -x "$expand_bin" ]; then
    echo "tfwrap-expand not found at $expand_bin" >&2
    exit 1
  fi
  if ! command -v python3 >/dev/null 2>&1; then
    echo "python3 is needed to read the JSON report of tfwrap-expand" >&2
    exit 1
  fi
  break
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A fixture's directive `//@ NAME: VALUE`, or the default.
directive() {
  local value
  value=$(sed -n "s|^//@ *$2: *\\(.*\\)\$|\\1|p" "$1" | head -n 1)
  echo "${value:-$3}"
}

# The editions fixture $1 is checked in: `//@ edition:` takes a list.
editions() { directive "$1" edition 2021; }

# Compiles $1 (a fixture or a copy of one) with the options of fixture $2 in
# edition $4; rustc's stderr goes to $3. Returns rustc's status.
compile() {
  local crate_type
  crate_type=$(directive "$2" crate-type lib)
  rustc --edition "$4" --crate-type "$crate_type" --crate-name ui_fixture \
    --extern tfwrap="$macro_lib" --emit=metadata --out-dir "$work/out" \
    --color never --error-format human "$1" 2>"$3"
}

# rustc's diagnostics as `LEVEL<TAB>LINE<TAB>COL<TAB>MESSAGE`, for the file
# $2 only; diagnostics elsewhere or without a place come as LINE 0.
actual() {
  awk -v file="$2" '
    function flush() { if (pending) print level "\t0\t0\t" msg; pending = 0 }
    /^(error|warning)(\[[A-Za-z0-9]+\])?: / {
      flush()
      level = ($0 ~ /^error/) ? "ERROR" : "WARNING"
      msg = $0; sub(/^[a-z]+(\[[A-Za-z0-9]+\])?: /, "", msg)
      pending = 1
      if (msg ~ /^aborting due to/ || msg ~ /warnings? emitted$/) pending = 0
      next
    }
    /^[a-z]+(\[[A-Za-z0-9]+\])?: / { flush(); next }
    pending && /^ *--> / {
      loc = $0; sub(/^ *--> /, "", loc)
      n = split(loc, part, ":")
      col = part[n]; line = part[n - 1]
      path = substr(loc, 1, length(loc) - length(line) - length(col) - 2)
      if (path == file) print level "\t" line "\t" col "\t" msg
      else print level "\t0\t0\t" msg " (at " loc ")"
      pending = 0
    }
    END { flush() }
  ' "$1"
}

# The errors tfwrap-expand reports for fixture $1 in edition $2, in the same form as
# `actual`. Its JSON report and its stderr are left in $work/expand.json and
# $work/expand.err. Fails when the tool could not expand the file at all.
expand_errors() {
  local status=0
  "$expand_bin" --json --edition "$2" "$1" \
    >"$work/expand.json" 2>"$work/expand.err" || status=$?
  [ "$status" -le 1 ] || return 1
  python3 -c '
import json, sys
for error in json.load(open(sys.argv[1], encoding="utf-8"))["errors"]:
    message = error["message"].split("\n")[0].rstrip(" ")
    print("ERROR\t%d\t%d\t%s" % (error["line"], error["column"], message))
' "$work/expand.json"
}

# What differs between the sorted diagnostics in $1 (actual) and $2
# (expected), one indented line each.
differences() {
  while IFS=$'\t' read -r level line col msg; do
    echo "    missing  $level $line:$col: $msg"
  done < <(comm -13 "$1" "$2")
  while IFS=$'\t' read -r level line col msg; do
    echo "    unexpected $level $line:$col: $msg"
  done < <(comm -23 "$1" "$2")
}

# Compares the errors of tfwrap-expand on fixture $1 in edition $2 with the
# fixture's error expectations (warnings are rustc's own) and prints what
# differs.
check_expand() {
  expected "$1" | { grep '^ERROR' || true; } | sort >"$work/expand_expected"
  if ! expand_errors "$1" "$2" >"$work/expand_actual"; then
    echo "    tfwrap-expand could not expand the file"
    return
  fi
  sort -o "$work/expand_actual" "$work/expand_actual"
  differences "$work/expand_actual" "$work/expand_expected"
}

# The expectations of fixture $1, in the same form as `actual`.
expected() {
  awk '
    match($0, /\/\/~\^* *(ERROR|WARNING) +[0-9]+: /) {
      note = substr($0, RSTART + 3)
      up = 0
      while (substr(note, 1, 1) == "^") { up++; note = substr(note, 2) }
      sub(/^ */, "", note)
      level = note; sub(/ .*/, "", level)
      sub(/^[A-Z]+ +/, "", note)
      col = note; sub(/:.*/, "", col)
      msg = note; sub(/^[0-9]+: /, "", msg); sub(/ +$/, "", msg)
      print level "\t" (NR - up) "\t" col "\t" msg
    }
  ' "$1"
}

# Fixture $1 without its expectations: annotation-only lines dropped,
# trailing annotations cut.
strip_expectations() {
  awk '
    /^[ \t]*\/\/~/ { next }
    { sub(/[ \t]*\/\/~.*$/, ""); print }
  ' "$1"
}

# Writes fixture $1 back with expectations from diagnostics file $2: the
# first diagnostic of a line is appended to it, later ones follow on lines
# of their own pointing up with carets.
write_expectations() {
  awk -F '\t' -v diags="$2" '
    BEGIN {
      while ((getline row < diags) > 0) {
        split(row, f, "\t")
        key = f[2]
        count[key]++
        note[key, count[key]] = f[1] " " f[3] ": " f[4]
      }
    }
    {
      line = $0
      if (count[NR] > 0) line = line " //~ " note[NR, 1]
      print line
      indent = $0; sub(/[^ \t].*$/, "", indent)
      carets = "^"
      for (i = 2; i <= count[NR]; i++) { print indent "//~" carets " " note[NR, i]; carets = carets "^" }
    }
  ' "$1"
}

failed=0
for fixture in "${fixtures[@]}"; do
  name="${fixture#"$root"/}"
  wants_warnings=0
  grep -q '//~^* *WARNING' "$fixture" && wants_warnings=1
  keep() { if [ "$wants_warnings" = 1 ]; then cat; else grep -v '^WARNING' || true; fi; }

  if [ "$bless" = 1 ]; then
    copy="$work/$(basename "$fixture")"
    strip_expectations "$fixture" >"$copy"
    read -r -a fixture_editions <<<"$(editions "$fixture")"
    compile "$copy" "$fixture" "$work/stderr" "${fixture_editions[0]}" || true
    actual "$work/stderr" "$copy" | keep | sort -t$'\t' -k2,2n -k3,3n >"$work/actual"
    if grep -q $'^[A-Z]*\t0\t' "$work/actual"; then
      echo "NOTE $name: diagnostics outside the fixture are not written back:"
      grep $'^[A-Z]*\t0\t' "$work/actual" | cut -f1,4 | sed 's/^/    /'
    fi
    grep -v $'^[A-Z]*\t0\t' "$work/actual" >"$work/placed" || true
    write_expectations "$copy" "$work/placed" >"$fixture"
    echo "blessed $name ($(wc -l <"$work/placed") expectations, edition ${fixture_editions[0]})"
    for edition in "${fixture_editions[@]}"; do
      if [ "$edition" != "${fixture_editions[0]}" ]; then
        compile "$fixture" "$fixture" "$work/stderr" "$edition" || true
        actual "$work/stderr" "$fixture" | keep | sort >"$work/actual"
        expected "$fixture" | keep | sort >"$work/expected"
        disagreement=$(differences "$work/actual" "$work/expected")
        if [ -n "$disagreement" ]; then
          echo "NOTE $name: rustc in edition $edition disagrees with the blessed expectations:"
          printf '%s\n' "$disagreement"
        fi
      fi
      if checks_expand "$fixture"; then
        disagreement=$(check_expand "$fixture" "$edition")
        if [ -n "$disagreement" ]; then
          echo "NOTE $name: tfwrap-expand (edition $edition) disagrees with the blessed expectations:"
          printf '%s\n' "$disagreement"
        fi
      fi
    done
    continue
  fi

  if [ "$expand_only" = 1 ] && ! checks_expand "$fixture"; then
    continue
  fi
  read -r -a fixture_editions <<<"$(editions "$fixture")"
  for edition in "${fixture_editions[@]}"; do
    label="$name"
    [ ${#fixture_editions[@]} -gt 1 ] && label="$name [edition $edition]"
    checked=()
    problems=""
    if [ "$expand_only" = 0 ]; then
      checked+=(rustc)
      status=0
      compile "$fixture" "$fixture" "$work/stderr" "$edition" || status=$?
      actual "$work/stderr" "$fixture" | keep | sort >"$work/actual"
      expected "$fixture" | keep | sort >"$work/expected"
      if [ ! -s "$work/expected" ] && [ "$status" -ne 0 ]; then
        problems+="    the fixture has no expectations but rustc failed (status $status)"$'\n'
      fi
      problems+=$(differences "$work/actual" "$work/expected")
    fi
    expand_problems=""
    if checks_expand "$fixture"; then
      checked+=(tfwrap-expand)
      expand_problems=$(check_expand "$fixture" "$edition")
    fi

    if [ -z "$problems" ] && [ -z "$expand_problems" ]; then
      echo "ok   $label (${checked[*]})"
      continue
    fi
    failed=1
    echo "FAIL $label (${checked[*]})"
    if [ -n "$problems" ]; then
      printf '%s\n' "${problems%$'\n'}"
      echo "    --- rustc said:"
      sed 's/^/    | /' "$work/stderr"
    fi
    if [ -n "$expand_problems" ]; then
      echo "    --- tfwrap-expand disagrees:"
      printf '%s\n' "$expand_problems"
      echo "    --- tfwrap-expand reported (line, column, message):"
      cut -f2- "$work/expand_actual" | sed 's/^/    | /'
      sed 's/^/    | /' "$work/expand.err"
    fi
  done
done
exit "$failed"
