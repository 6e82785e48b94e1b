#!/usr/bin/env python3
"""Prints which tests of CTest runs were skipped and why, which failed, then
the totals.

    scripts/skipped_tests.py LABEL=JUNIT.xml ...

Each JUNIT.xml is the report of one `ctest --output-junit` run. A CTest test
that runs a GoogleTest binary (tfwrap_add_gtest, cmake/gtest_report.cmake)
leaves gtest's own report at gtest/NAME.xml beside JUNIT.xml, NAME being the
test's: its cases count one by one in the test's place, as `NAME Suite.Case`.
A failed test whose report is missing or shows no failing case (a crash, a
sanitizer's abort, an error outside the cases) counts as one failure of its
own. The reports must come from the same run: scripts/test.sh removes them
before each.

A skipped test's reason is the "skipped: ..." line it printed (tests/scripts/common.bash
prints one for every skip), else what CTest noted (the skip return code); a
skipped gtest case's is its GTEST_SKIP() message, and a disabled one's
"disabled". Prints a count for each run with one line per skipped test, the
failed tests with the first line of each one's failure, and last
"tests: N passed, N failed, N skipped" over all the runs. Exits with 1 when a
test failed.
"""
import os
import sys
import xml.etree.ElementTree as ET


def ctest_reason(case):
    for line in (case.findtext("system-out") or "").splitlines():
        line = line.strip()
        if line.startswith("skipped: "):
            return line[len("skipped: "):]
    message = case.find("skipped").get("message")
    return message or "no reason printed"


def ctest_outcome(case):
    if case.find("skipped") is not None:
        return "skipped", ctest_reason(case)
    if case.find("failure") is not None or case.find("error") is not None:
        return "failed", "failed (its output is above)"
    return "passed", ""


def gtest_message(element):
    """A gtest message, "FILE:LINE\\nTEXT...": the place and the text on one line."""
    lines = [line.strip() for line in (element.get("message") or "").splitlines()]
    lines = [line for line in lines if line]
    if not lines:
        return "", ""
    text = " ".join(lines[1:])
    if len(text) > 200:
        text = text[:200] + " ..."
    return lines[0], text


def gtest_outcome(case):
    failures = case.findall("failure") + case.findall("error")
    if failures:
        place, text = gtest_message(failures[0])
        note = f"{place}: {text}" if text else place or "failed"
        if len(failures) > 1:
            note += f" (and {len(failures) - 1} more)"
        return "failed", note
    skipped = case.find("skipped")
    if skipped is not None or case.get("result") == "skipped":
        place, text = gtest_message(skipped if skipped is not None else case)
        return "skipped", text or f"GTEST_SKIP() at {place or 'an unknown place'}"
    if case.get("status") == "notrun":
        return "skipped", "disabled"
    return "passed", ""


def results(junit):
    """(name, outcome, note) for each test of one CTest run, gtest cases one by one."""
    out = []
    gtest_dir = os.path.join(os.path.dirname(os.path.abspath(junit)), "gtest")
    for case in ET.parse(junit).getroot().iter("testcase"):
        name = case.get("name")
        outcome, note = ctest_outcome(case)
        report = os.path.join(gtest_dir, f"{name}.xml")
        if outcome == "skipped" or not os.path.exists(report):
            out.append((name, outcome, note))
            continue
        try:
            cases = list(ET.parse(report).getroot().iter("testcase"))
        except ET.ParseError as e:
            out.append((name, "failed", f"unreadable gtest report {report} ({e})"))
            continue
        own = [(f"{name} {c.get('classname')}.{c.get('name')}", *gtest_outcome(c)) for c in cases]
        out.extend(own)
        if outcome == "failed" and not any(o == "failed" for _, o, _ in own):
            out.append((name, "failed", "failed outside its cases (its output is above)"))
    return out


def main(args):
    if not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    totals = {"passed": 0, "failed": 0, "skipped": 0}
    failures = []
    for arg in args:
        label, _, path = arg.partition("=")
        try:
            tests = results(path)
        except (OSError, ET.ParseError) as e:
            print(f"skipped ({label}): no report ({e})")
            continue
        skipped = [(n, note) for n, o, note in tests if o == "skipped"]
        print(f"skipped ({label}): {len(skipped)} of {len(tests)} tests")
        for name, note in skipped:
            print(f"  {name}: {note}")
        failures += [(label, n, note) for n, o, note in tests if o == "failed"]
        for _, outcome, _ in tests:
            totals[outcome] += 1
    for label, name, note in failures:
        print(f"failed ({label}): {name}: {note}")
    print(f"tests: {totals['passed']} passed, {totals['failed']} failed, {totals['skipped']} skipped")
    return 1 if totals["failed"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
