#!/usr/bin/env python3
"""Prints which tests of CTest runs were skipped and why, then the totals.

    scripts/skipped_tests.py LABEL=JUNIT.xml ...

Each JUNIT.xml is the report of one `ctest --output-junit` run. A skipped
test's reason is the "skipped: ..." line it printed (tests/scripts/common.bash
prints one for every skip), else what CTest noted (the skip return code).
Prints a count for each run and one line per skipped test, and last
"tests: N passed, N failed, N skipped" over all the runs.
"""
import sys
import xml.etree.ElementTree as ET


def reason(case):
    for line in (case.findtext("system-out") or "").splitlines():
        line = line.strip()
        if line.startswith("skipped: "):
            return line[len("skipped: "):]
    message = case.find("skipped").get("message")
    return message or "no reason printed"


def main(args):
    if not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    passed = failed = skipped_total = 0
    for arg in args:
        label, _, path = arg.partition("=")
        try:
            cases = list(ET.parse(path).getroot().iter("testcase"))
        except (OSError, ET.ParseError) as e:
            print(f"skipped ({label}): no report ({e})")
            continue
        skipped = [c for c in cases if c.find("skipped") is not None]
        failures = [c for c in cases if c.find("failure") is not None or c.find("error") is not None]
        print(f"skipped ({label}): {len(skipped)} of {len(cases)} tests")
        for c in skipped:
            print(f"  {c.get('name')}: {reason(c)}")
        skipped_total += len(skipped)
        failed += len(failures)
        passed += len(cases) - len(skipped) - len(failures)
    print(f"tests: {passed} passed, {failed} failed, {skipped_total} skipped")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
