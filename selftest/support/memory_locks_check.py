"""The memory-heavy tests hold CTest's lock `memory`, and no other test does.

Run as: memory_locks_check.py <ctest> <build folder> <filter>...
Each filter is a GoogleTest filter of the tests that take the lock (patterns with `*`, split by
`:`). Every pattern must name at least one registered test (a test renamed away from its
pattern would lose the lock without a word), and a test holds the lock exactly when a pattern
names it."""

import fnmatch
import json
import subprocess
import sys


def main() -> int:
    ctest, build, *filters = sys.argv[1:]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    tests = {}
    for test in json.loads(listing)["tests"]:
        # GoogleTest's parameterised names carry "  # GetParam() = ..." after the name.
        name = test["name"].split("  # ", 1)[0]
        locks = [value for prop in test.get("properties", []) if prop["name"] == "RESOURCE_LOCK"
                 for value in prop["value"]]
        tests[name] = "memory" in locks
    patterns = [pattern for text in filters for pattern in text.split(":") if pattern]
    faults = []
    for pattern in patterns:
        if not any(fnmatch.fnmatchcase(name, pattern) for name in tests):
            faults.append(f"no test is named by {pattern}")
    for name, locked in sorted(tests.items()):
        named = any(fnmatch.fnmatchcase(name, pattern) for pattern in patterns)
        if named and not locked:
            faults.append(f"{name} does not hold the lock `memory`")
        if locked and not named:
            faults.append(f"{name} holds the lock `memory` but no filter names it")
    for fault in faults:
        print(fault)
    print(f"{sum(tests.values())} of {len(tests)} tests hold the lock `memory`")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
