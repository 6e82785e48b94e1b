#!/usr/bin/env python3
"""Extracts Rust source files from the toolchain's rendered source pages.

Each page under $(rustc --print sysroot)/share/doc/rust/html/src/ holds one
file's code in a <pre class="rust"> block: every line starts with a line
number anchor, and the code is wrapped in highlighting spans. Dropping the
anchors and tags and unescaping the entities gives the file back.

usage: extract_corpus.py OUT_DIR [SRC_HTML_DIR]
Writes OUT_DIR/<crate>/<path>.rs for every page and prints the file count.
"""
import html
import os
import re
import subprocess
import sys

LINE_ANCHOR = re.compile(r'<a href=#\d+ id=\d+ data-nosnippet>\d+</a>')
TAG = re.compile(r'<[^>]*>')
PRE = re.compile(r'<pre class="rust"><code>(.*?)</code></pre>', re.S)


def default_src_dir():
    sysroot = subprocess.run(['rustc', '--print', 'sysroot'], capture_output=True,
                             text=True, check=True).stdout.strip()
    return os.path.join(sysroot, 'share', 'doc', 'rust', 'html', 'src')


def extract(page):
    match = PRE.search(page)
    if not match:
        return None
    code = LINE_ANCHOR.sub('', match.group(1))
    return html.unescape(TAG.sub('', code))


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out_dir = sys.argv[1]
    src_dir = sys.argv[2] if len(sys.argv) > 2 else default_src_dir()
    if not os.path.isdir(src_dir):
        print(f'no rendered sources at {src_dir}', file=sys.stderr)
        return 3
    count = 0
    for root, _, files in os.walk(src_dir):
        for name in sorted(files):
            if not name.endswith('.rs.html'):
                continue
            with open(os.path.join(root, name), encoding='utf-8') as f:
                code = extract(f.read())
            if code is None:
                continue
            rel = os.path.relpath(os.path.join(root, name[:-len('.html')]), src_dir)
            target = os.path.join(out_dir, rel)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, 'w', encoding='utf-8') as f:
                f.write(code)
            count += 1
    print(count)
    return 0


if __name__ == '__main__':
    sys.exit(main())
