#!/usr/bin/env python3
"""Prints which tests of CTest runs were skipped and why.

    scripts/skipped_tests.py LABEL=JUNIT.xml ...

Each JUNIT.xml is the report of one `ctest --output-junit` run. A skipped
test's reason is the "skipped: ..." line it printed (tests/scripts/common.bash
prints one for every skip), else what CTest noted (the skip return code). Prints a count for each run, then one line per skipped test.
"""
import sys
import xml.etree.ElementTree as ET


def reason(case):
    out = case.findtext("system-out") or ""
    lines = [line.strip() for line in out.splitlines()]
    for line in lines:
        if line.startswith("skipped: "):
            return line[len("skipped: "):]
    skipped = case.find("skipped")
    message = skipped.get("message") if skipped is not None else None
    return message or "no reason printed"


def main(args):
    if not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for arg in args:
        label, _, path = arg.partition("=")
        try:
            cases = ET.parse(path).getroot().iter("testcase")
        except (OSError, ET.ParseError) as e:
            print(f"skipped ({label}): no report ({e})")
            continue
        cases = list(cases)
        skipped = [c for c in cases if c.find("skipped") is not None]
        print(f"skipped ({label}): {len(skipped)} of {len(cases)} tests")
        for c in skipped:
            print(f"  {c.get('name')}: {reason(c)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
