#!/usr/bin/env python3
"""Checks JUnit documents the way the Jenkins xUnit plugin's JUnit schema does.

The schema's licence does not let us keep a copy here, so its rules are written out: which
elements may stand where and in which order, which attributes each may carry (and which it
must), and the form of the numbers. Prints one line per problem and exits with 1 when there
is any; prints nothing and exits with 0 for valid documents.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

DECIMAL = re.compile(r"^[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)$")
COUNT = re.compile(r"^[0-9]+$")

SUITES_ATTRIBUTES = {"name", "time", "tests", "failures", "disabled", "errors"}
SUITE_ATTRIBUTES = {"name", "tests", "failures", "errors", "time", "disabled", "skipped",
                    "timestamp", "hostname", "id", "package", "file", "log", "url", "version",
                    "group"}
CASE_ATTRIBUTES = {"name", "assertions", "time", "timestamp", "classname", "status", "class",
                   "file", "line", "log", "group", "url"}
CASE_CHILDREN = {"skipped", "error", "failure", "system-out", "system-err"}
# The suite's children, in the order they must come; each at most once but `testcase`.
SUITE_ORDER = ["properties", "testcase", "system-out", "system-err"]


def check_attributes(element, allowed, required, where, problems):
    for name in element.attrib:
        if name not in allowed:
            problems.append(f"{where}: attribute `{name}` is not allowed on <{element.tag}>")
    for name in required:
        if name not in element.attrib:
            problems.append(f"{where}: <{element.tag}> lacks the attribute `{name}`")
    if "time" in element.attrib and not DECIMAL.match(element.attrib["time"]):
        problems.append(f"{where}: time `{element.attrib['time']}` is no decimal number")
    for name in ("tests", "failures", "errors", "skipped", "disabled"):
        if name in element.attrib and not COUNT.match(element.attrib[name]):
            problems.append(f"{where}: {name} `{element.attrib[name]}` is no count")


def check_text_only(element, where, problems):
    if len(element):
        problems.append(f"{where}: <{element.tag}> holds elements; it may hold only text")


def check_case(case, where, problems):
    check_attributes(case, CASE_ATTRIBUTES, {"name"}, where, problems)
    for child in case:
        inner = f"{where}/{child.tag}"
        if child.tag not in CASE_CHILDREN:
            problems.append(f"{where}: <{child.tag}> may not stand in <testcase>")
            continue
        allowed = {"message", "type"} if child.tag in ("failure", "error") else set()
        if child.tag == "skipped":
            allowed = {"message"}
        check_attributes(child, allowed, set(), inner, problems)
        check_text_only(child, inner, problems)


def check_suite(suite, where, problems):
    check_attributes(suite, SUITE_ATTRIBUTES, {"name", "tests"}, where, problems)
    position = 0
    seen = set()
    for child in suite:
        inner = f"{where}/{child.tag}"
        if child.tag not in SUITE_ORDER:
            problems.append(f"{where}: <{child.tag}> may not stand in <testsuite>")
            continue
        at = SUITE_ORDER.index(child.tag)
        if at < position or (child.tag != "testcase" and child.tag in seen):
            problems.append(f"{where}: <{child.tag}> is out of order or repeated")
        position = max(position, at)
        seen.add(child.tag)
        if child.tag == "properties":
            if not len(child):
                problems.append(f"{inner}: <properties> holds no <property>")
            for item in child:
                if item.tag != "property":
                    problems.append(f"{inner}: <{item.tag}> may not stand in <properties>")
                check_attributes(item, {"name", "value"}, {"name", "value"}, inner, problems)
        elif child.tag == "testcase":
            check_case(child, f"{inner}[{child.attrib.get('name', '?')}]", problems)
        else:
            check_text_only(child, inner, problems)


def check(path):
    problems = []
    root = ElementTree.parse(path).getroot()
    if root.tag == "testsuites":
        check_attributes(root, SUITES_ATTRIBUTES, set(), path, problems)
        for suite in root:
            if suite.tag != "testsuite":
                problems.append(f"{path}: <{suite.tag}> may not stand in <testsuites>")
            else:
                check_suite(suite, f"{path}:{suite.attrib.get('name', '?')}", problems)
    elif root.tag == "testsuite":
        check_suite(root, path, problems)
    else:
        problems.append(f"{path}: the root is <{root.tag}>, not <testsuites> or <testsuite>")
    return problems


def main():
    problems = [problem for path in sys.argv[1:] for problem in check(path)]
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
