#!/usr/bin/env python3
"""Checks that the house keeps its floors.

  check_layout.py [--nm NM --library FLOOR=PATH ...]

Without options it checks the source tree (the folder above this script):
- an include of ours names a folder on the same floor or below it: `base/` includes only
  `base/`; `launcher/`, `scratch/` and `runner/` include `base/` and themselves, never each
  other; `suite/` and `tests/` may include any of those; `vorn/` includes only `vorn/`;
- the rooms of the runner below its loop (`runner/report/`, `runner/ci/`) include nothing of
  the loop: they hear the run through `runner/run_events.h`;
- no two units include each other (a unit is a header with its sources: `x.h`, `x.cpp`,
  `x_posix.cpp`, `x_win32.cpp` and the platform headers `x_posix.h`, `x_win32.h`);
- no preprocessor condition on the platform anywhere (platform code goes by file suffix);
- every `_test.cpp` holds a test.

With `--library` it also reads the built static libraries with `nm` and fails when an object
of a floor needs a symbol that only a floor it may not use defines, so that an upward use that
the include check cannot see (a declaration copied by hand) still fails.
"""

import argparse
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# What each product folder may include, besides itself.
ALLOWED = {
    "base": set(),
    "launcher": {"base"},
    "scratch": {"base"},
    "runner": {"base"},
    "suite": {"base", "launcher", "scratch", "runner", "tests"},
    "tests": {"base", "launcher", "scratch", "runner"},
    "vorn": set(),
}
OURS = set(ALLOWED) | {"selftest", "bench", "fuzz"}

# The runner's loop, and the rooms below it that hear the run only through its events.
LOOP = {
    "runner/run_loop.h",
    "runner/case_start.h",
    "runner/running_cases.h",
    "runner/runner_main.h",
}
BELOW_LOOP = ("runner/report/", "runner/ci/")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
PLATFORM_CONDITION = re.compile(
    r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__MINGW32__|__MINGW64__|_MSC_VER|"
    r"__linux__|__unix__|__APPLE__|__CYGWIN__|WIN32|_POSIX_VERSION)\b",
    re.M,
)
GTEST_CASE = re.compile(r"^\s*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(", re.M)


def tracked_sources():
    listed = subprocess.run(
        ["git", "-C", str(ROOT), "ls-files", "*.cpp", "*.h"],
        check=True,
        capture_output=True,
        text=True,
    ).stdout.split()
    return [ROOT / name for name in listed if "/corpus/" not in name]


def check_sources():
    problems = []
    for path in tracked_sources():
        relative = path.relative_to(ROOT).as_posix()
        folder = relative.split("/", 1)[0]
        text = path.read_text(encoding="utf-8", errors="replace")
        if folder in ALLOWED:
            for included in INCLUDE.findall(text):
                target = included.split("/", 1)[0]
                if "/" not in included or target not in OURS:
                    continue
                if target != folder and target not in ALLOWED[folder]:
                    problems.append(f"{relative}: includes {included}, a floor it may not use")
                if relative.startswith(BELOW_LOOP) and included in LOOP:
                    problems.append(f"{relative}: includes {included}, the loop above its room")
        for match in PLATFORM_CONDITION.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            problems.append(f"{relative}:{line}: a preprocessor condition on the platform")
        if relative.endswith("_test.cpp") and not GTEST_CASE.search(text):
            problems.append(f"{relative}: a _test.cpp file without a test")
    return problems


def unit_of(path):
    """The unit a file belongs to: its path without the extension and the platform suffix."""
    stem = path.rsplit(".", 1)[0]
    return re.sub(r"_(posix|win32)$", "", stem)


def check_unit_pairs():
    uses = {}
    for path in tracked_sources():
        relative = path.relative_to(ROOT).as_posix()
        if relative.split("/", 1)[0] not in ALLOWED:
            continue
        unit = unit_of(relative)
        text = path.read_text(encoding="utf-8", errors="replace")
        for included in INCLUDE.findall(text):
            if unit_of(included) != unit:
                uses.setdefault(unit, set()).add(unit_of(included))
    problems = []
    for unit, used in sorted(uses.items()):
        for other in sorted(used):
            if unit < other and unit in uses.get(other, set()):
                problems.append(f"{unit} and {other}: two units that include each other")
    return problems


def symbols(nm, library):
    """(defined, undefined) external symbols of one static library."""
    out = subprocess.run(
        [nm, "--extern-only", "--portability", library],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2 or line.endswith(":"):
            continue
        name, kind = fields[0], fields[1]
        if kind == "U":
            undefined.add(name)
        elif kind not in ("w", "v"):
            defined.add(name)
    return defined, undefined


def check_libraries(nm, libraries):
    problems = []
    tables = {floor: symbols(nm, path) for floor, path in libraries.items()}
    for floor, (_, undefined) in tables.items():
        allowed = {floor} | ALLOWED.get(floor, set())
        for other, (defined, _) in tables.items():
            if other in allowed:
                continue
            for name in sorted(undefined & defined):
                problems.append(f"library {floor} needs {name}, defined only in {other}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm")
    parser.add_argument("--library", action="append", default=[])
    args = parser.parse_args()
    problems = check_sources() + check_unit_pairs()
    if args.library:
        libraries = dict(item.split("=", 1) for item in args.library)
        problems += check_libraries(args.nm or "nm", libraries)
    for problem in problems:
        print(problem)
    if problems:
        print(f"layout check: {len(problems)} problem(s)")
        return 1
    print("layout check: the floors hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
