#!/usr/bin/env bash
# A real module through `#[unsafe_target_feature("avx2")]`: a few files of the
# standard library, extracted from the toolchain's rendered sources, are each
# wrapped whole in `#[unsafe_target_feature("avx2")] mod m { ... }` and
# expanded. Checked, item by item and at every depth of inline modules:
# - every item that is neither a function nor an impl block (structs, enums,
#   traits with their default methods, macros, uses, consts, statics, module
#   declarations, ...) comes back token-identical;
# - every function comes back rewritten or replaced by the "unsupported"
#   error, and every impl block stays an impl block;
# - every error is the "unsupported" one, at what makes an item unsupported:
#   a function's qualifier (`const`, `async`, `extern`) or its first
#   attribute (one the rewriting does not know, such as `#[stable]`), or the
#   `unsafe` or `default` of an impl block;
# - the output lexes and parses again (`tfwrap-expand --check`).
#
#   tests/scripts/corpus_module.sh [PATH/IN/SRC.rs ...]
#
# Skips (exit 77) when the rendered sources, rustc or python3 are absent,
# and fails then under CI=true (tests/scripts/common.bash).
set -u
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_expand
need_rendered_sources
# Files with many kinds of items side by side; any that the installed
# toolchain lacks are skipped, but one at least must be there.
files=("$@")
((${#files[@]})) || files=(core/str/pattern.rs core/fmt/mod.rs proc_macro/bridge/mod.rs)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 - "$EXPAND" "$html_dir" "$root" "$tmp" "${files[@]}" <<'EOF'
import json, os, re, subprocess, sys
from collections import Counter

expand, html_dir, source_dir, tmp = sys.argv[1:5]
files = sys.argv[5:]
sys.path.insert(0, os.path.join(source_dir, 'scripts'))
from extract_corpus import extract  # noqa: E402

TOKEN = re.compile(r'^(\d+):(\d+) (ident|punct|literal|open|close)( .*)?$')
UNSUPPORTED = 'unsupported by #[unsafe_target_feature(...)]'
failures = []
REWRITTEN = ('fn rewritten', 'fn refused', 'impl', 'impl refused', 'inline mod')


def run(*args):
    p = subprocess.run([expand, '--edition', '2024', *args], capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def write(name, text):
    path = os.path.join(tmp, name)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)
    return path


def tokens(path):
    """(line, col, 'kind text') for each token; a literal's continuation
    lines (a newline inside it) do not start with a position."""
    rc, out, err = run('--tokens', path)
    assert rc == 0, err
    toks = []
    for line in out.split('\n'):
        m = TOKEN.match(line)
        if m:
            toks.append((int(m[1]), int(m[2]), m[3] + (m[4] or '')))
        elif toks:
            toks[-1] = toks[-1][:2] + (toks[-1][2] + '\n' + line,)
    return toks


class Item:
    def __init__(self, toks, text):
        self.toks = [t[2] for t in toks]
        self.text = text

    def head(self):
        return self.text.split('\n')[0][:100]


def items_of(source, name, errors_allowed=False):
    """Splits a file into its items as tfwrap-expand prints them: with no
    attribute of ours in it, the expansion is the file printed back with one
    item a line, so an item starts at every token in column 1 (a token after
    a literal that spans lines never is). The errors left in an expansion's
    output are compile_error! items, which print back as they are."""
    rc, printed, err = run(write(name, source))
    if rc not in ((0, 1) if errors_allowed else (0,)):
        raise RuntimeError(f'{name}: printing it back failed: {err[:400]}')
    lines = printed.split('\n')
    starts = [0]
    for line in lines:
        starts.append(starts[-1] + len(line) + 1)
    toks = tokens(write(name + '.printed', printed))
    offset = lambda t: starts[t[0] - 1] + t[1] - 1
    cuts = [i for i, t in enumerate(toks) if t[1] == 1] + [len(toks)]
    if cuts[0] != 0:
        raise RuntimeError(f'{name}: printed output does not start in column 1')
    items = []
    for a, b in zip(cuts, cuts[1:]):
        end = offset(toks[b]) if b < len(toks) else len(printed)
        items.append(Item(toks[a:b], printed[offset(toks[a]):end].rstrip('\n')))
    return items, toks, printed, offset


def skip_attributes_and_visibility(toks):
    i = 0
    while i + 1 < len(toks) and toks[i] == 'punct #' and toks[i + 1] == 'open [':
        depth, i = 0, i + 1
        while True:
            depth += toks[i].startswith('open') - toks[i].startswith('close')
            i += 1
            if depth == 0:
                break
    if i < len(toks) and toks[i] == 'ident pub':
        i += 1
        if i < len(toks) and toks[i] == 'open (':
            while toks[i] != 'close )':
                i += 1
            i += 1
    return i


def classify(item):
    """('fn' | 'impl' | 'mod' | 'compile_error' | 'other', name of the kind)."""
    t = item.toks
    i = skip_attributes_and_visibility(t)
    if t[i:i + 3] == ['punct : joint', 'punct :', 'ident core']:
        return 'compile_error', 'compile_error'
    j = i
    while j < len(t) and t[j] in ('ident const', 'ident async', 'ident unsafe', 'ident safe',
                                  'ident extern', 'ident default') or (
            j < len(t) and t[j].startswith('literal') and j > i and t[j - 1] == 'ident extern'):
        j += 1
    word = t[j][len('ident '):] if j < len(t) and t[j].startswith('ident') else t[j]
    if word in ('fn', 'impl'):
        return word, word
    if word == 'mod' and t[-1] == 'close }':
        return 'mod', 'inline mod'
    if word == 'macro_rules':
        return 'other', 'macro_rules'
    if j + 1 < len(t) and t[j + 1] == 'punct !':
        return 'other', 'macro call'
    first = t[i][len('ident '):] if t[i].startswith('ident') else t[i]
    return 'other', f'unsafe {word}' if first == 'unsafe' else first


def module_body(item, name):
    """The text between the braces of an inline module item."""
    opening = item.text.index('{', item.text.index('mod '))
    return item.text[opening + 1:item.text.rindex('}')]


def compare(before, after, where, counts, depth=0):
    a_items, *_ = items_of(before, f'{where}.before.rs')
    b_items, *_ = items_of(after, f'{where}.after.rs', errors_allowed=True)
    if len(a_items) != len(b_items):
        failures.append(f'{where}: {len(a_items)} items went in, {len(b_items)} came out')
        return
    for n, (a, b) in enumerate(zip(a_items, b_items)):
        kind, label = classify(a)
        got, _ = classify(b)
        if kind == 'fn':
            if got == 'compile_error':
                counts['fn refused'] += 1
            elif got == 'fn' and 'ident target_feature' in b.toks and b.toks != a.toks:
                counts['fn rewritten'] += 1
            else:
                failures.append(f'{where}: function not rewritten: {a.head()}\n    came out: {b.head()}')
        elif kind == 'impl':
            # `unsafe impl` and `default impl` blocks are refused as a whole.
            refusable = a.toks[skip_attributes_and_visibility(a.toks)] in ('ident unsafe', 'ident default')
            if got == 'impl':
                counts['impl'] += 1
            elif got == 'compile_error' and refusable:
                counts['impl refused'] += 1
            else:
                failures.append(f'{where}: impl block became: {b.head()}')
        elif kind == 'mod':
            counts['inline mod'] += 1
            if got != 'mod':
                failures.append(f'{where}: inline module became: {b.head()}')
            else:
                compare(module_body(a, where), module_body(b, where), f'{where}.{n}', counts, depth + 1)
        else:
            counts[label] += 1
            if a.toks != b.toks:
                k = next((k for k, (x, y) in enumerate(zip(a.toks, b.toks)) if x != y),
                         min(len(a.toks), len(b.toks)))
                failures.append(f'{where}: {label} item changed at its token {k}: {a.head()}\n'
                                f'    went in:  {a.toks[k:k + 4]}\n    came out: {b.toks[k:k + 4]}')


checked = 0
for rel in files:
    page = os.path.join(html_dir, rel + '.html')
    if not os.path.exists(page):
        print(f'note: {rel} is not in this toolchain\'s sources; skipped')
        continue
    with open(page, encoding='utf-8') as f:
        code = extract(f.read())
    stem = rel.replace('/', '_')
    wrapped = '#[unsafe_target_feature("avx2")] mod m {\n' + code + '\n}\n'
    wrapped_path = write(stem + '.wrapped.rs', wrapped)
    rc, out, err = run('--json', wrapped_path)
    if rc not in (0, 1):
        failures.append(f'{rel}: tfwrap-expand exited {rc}: {err[:400]}')
        continue
    report = json.loads(out)
    output = report['output']
    counts = Counter()
    if not output.startswith('mod m {') or not output.rstrip('\n').endswith('}'):
        failures.append(f'{rel}: output is not one module: {output[:80]!r}')
        continue
    compare(code, output.rstrip('\n')[len('mod m {'):-1], stem, counts)

    # Each error sits on the qualifier that makes a function unsupported.
    source_lines = wrapped.split('\n')
    for e in report['errors']:
        at = source_lines[e['line'] - 1][e['column'] - 1:]
        if e['message'] != UNSUPPORTED or not re.match(r'(const|async|extern|unsafe impl|default)\b|#\[', at):
            failures.append(f'{rel}: unexpected error {e["message"]!r} at {e["line"]}:{e["column"]}: {at[:60]!r}')
    refused = counts['fn refused'] + counts['impl refused']
    if len(report['errors']) < refused:
        failures.append(f'{rel}: {refused} items refused but only {len(report["errors"])} errors')

    rc, check_out, check_err = run('--check', write(stem + '.out.rs', output))
    if rc != 0 or check_out.strip() != 'ok':
        failures.append(f'{rel}: the output does not parse back: {check_err[:400]}')

    kept = sum(v for k, v in counts.items() if k not in REWRITTEN)
    if kept < 10 or counts['fn rewritten'] + counts['impl'] == 0:
        failures.append(f'{rel}: too few items to say anything ({dict(counts)})')
    print(f'{rel}: {kept} items kept as written, {counts["fn rewritten"]} functions rewritten, '
          f'{counts["fn refused"]} refused, {counts["impl"]} impl blocks rewritten, {counts["impl refused"]} refused, '
          f'{counts["inline mod"]} inline modules; '
          f'{len(report["errors"])} errors in all')
    print('  kept: ' + ', '.join(f'{k} {v}' for k, v in sorted(counts.items())
                                  if k not in REWRITTEN))
    checked += 1

if checked == 0:
    failures.append('none of the files is in this toolchain\'s sources')
for f in failures[:20]:
    print('FAIL ' + f)
if failures:
    print(f'{len(failures)} failure(s)')
    sys.exit(1)
print('corpus_module: ok')
EOF
