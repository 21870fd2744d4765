#!/usr/bin/env python3
"""Runs the benchmarks of bench/ side by side and prints a table of ratios.

    python3 bench/run.py [--build DIR] [--win-build DIR] [--quick] [--rounds N]
                         [--drain-bytes N] [--markdown FILE] [--only NAME,...] [--no-build]

The build trees must be configured already; the script first builds their `bench_programs`
target (the benchmarks are not part of the default build).

Every comparison runs its sides in turn within each round (A, B, A, B, ...); a ratio is taken
per round, and the table shows the median and the range over the rounds. Absolute times
depend on the machine and its load; the ratios are the result.

--quick runs each benchmark once with tiny sizes (a smoke run for CI). The script exits with
status 1 when a benchmark program fails; a missed target is reported, not an error.
"""

import argparse
import json
import os
import platform
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
GIB = 1 << 30
MIB = 1 << 20


class BenchFailure(Exception):
    pass


def run_json(command, stderr_json=False, env=None):
    """Runs a benchmark program and returns the JSON lines it printed."""
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        raise BenchFailure(f"{' '.join(map(str, command))} exited with {done.returncode}:\n"
                           f"{done.stderr.strip()[-2000:]}")
    text = done.stderr if stderr_json else done.stdout
    lines = [json.loads(line) for line in text.splitlines() if line.startswith("{")]
    if not lines:
        raise BenchFailure(f"{' '.join(map(str, command))} printed no result")
    return lines


def processors():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def spread(values):
    """The median, minimum and maximum of a list of numbers."""
    return statistics.median(values), min(values), max(values)


class Table:
    def __init__(self, judge=True):
        self.rows = []
        # A smoke run's sizes are too small for its figures to say anything about a target.
        self.judge = judge

    def add(self, item, measure, values, unit, target=None, met=None):
        median, low, high = spread(values)
        if not self.judge:
            met = None
        self.rows.append((item, measure, median, low, high, unit, target or "", met))

    def note(self, item, measure, text):
        self.rows.append((item, measure, None, None, None, text, "", None))

    @staticmethod
    def number(value, unit):
        if unit == "x":
            return f"{value:.3f}x"
        if unit == "ms":
            return f"{value * 1e3:.3f} ms"
        if unit == "us":
            return f"{value * 1e6:.1f} us"
        if unit == "MiB":
            return f"{value / MIB:.1f} MiB"
        if unit == "MiB/s":
            return f"{value / MIB:.0f} MiB/s"
        return f"{value:g} {unit}"

    def cells(self):
        for item, measure, median, low, high, unit, target, met in self.rows:
            if median is None:
                yield item, measure, unit, "", "", ""
                continue
            value = self.number(median, unit)
            span = f"{self.number(low, unit)} - {self.number(high, unit)}"
            verdict = "" if met is None else ("met" if met else "MISSED")
            yield item, measure, value, span, target, verdict

    def print(self):
        headers = ("item", "measure", "median", "min - max", "target", "")
        rows = [headers] + list(self.cells())
        widths = [max(len(str(row[i])) for row in rows) for i in range(len(headers))]
        for row in rows:
            print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())

    def markdown(self):
        lines = ["| item | measure | median | min - max | target | |", "|---|---|---|---|---|---|"]
        for row in self.cells():
            lines.append("| " + " | ".join(str(cell) for cell in row) + " |")
        return "\n".join(lines)


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = Path(args.build).resolve()
        self.bin = self.build / "bench"
        self.quick = args.quick
        self.rounds = 1 if args.quick else args.rounds
        self.table = Table(judge=not args.quick)
        self.failures = []

    def program(self, name):
        path = self.bin / name
        if not path.exists():
            raise BenchFailure(f"{path} is missing: build the tree first")
        return str(path)

    def process_time(self, count, command, stdout=None, env=None):
        """Median wall time of `count` whole runs of `command`."""
        line = [self.program("bench_process_time"), "--count", str(count)]
        if stdout:
            line += ["--stdout", str(stdout)]
        return run_json(line + ["--"] + [str(part) for part in command], env=env)[0]["median_seconds"]

    # 1. The suite against three raw launches of the same command lines.
    def suite(self):
        count = 1 if self.quick else 20
        suite = [self.build / "suites" / "new_alarm_intake"]
        limit = [self.program("bench_suite_limit"), "--vorn", self.build / "vorn"]
        ours, floor = [], []
        for _ in range(self.rounds):
            ours.append(self.process_time(count, suite))
            floor.append(self.process_time(count, limit))
        ratios = [a / b for a, b in zip(ours, floor)]
        item = "1 suite"
        self.table.add(item, "new_alarm_intake wall time", ours, "ms")
        self.table.add(item, "limit: 3 raw spawns at once", floor, "ms")
        self.table.add(item, "overhead (suite - limit)", [a - b for a, b in zip(ours, floor)], "ms")
        self.table.add(item, "suite / limit", ratios, "x", "<= 1.10x", statistics.median(ratios) <= 1.10)

    # 2. Launch latency of a trivial static child: the median of each round's runs.
    def latency(self):
        count = 20 if self.quick else 2000
        child = self.program("bench_trivial_child")
        modes = ["run_captured", "raw_threads", "raw_one_thread", "raw_nothreads", "python"]
        results = {mode: [] for mode in modes}
        for _ in range(self.rounds):
            for mode in modes:
                if mode == "python":
                    command = [sys.executable, __file__, "--python-peer", child, str(count)]
                else:
                    command = [self.program("bench_latency"), "--mode", mode, "--child", child,
                               "--count", str(count)]
                results[mode].append(run_json(command)[0]["median_seconds"])
        item = "2 latency"
        names = {"run_captured": "run_captured", "raw_threads": "limit: posix_spawn + 2 reader threads",
                 "raw_one_thread": "posix_spawn + 1 thread polling both",
                 "raw_nothreads": "posix_spawn, poll on the caller", "python": "python subprocess.run"}
        for mode in modes:
            self.table.add(item, names[mode] + " per run", results[mode], "us")
        per_round = lambda a, b: [x / y for x, y in zip(results[a], results[b])]
        ratio = per_round("run_captured", "raw_threads")
        self.table.add(item, "run_captured / limit", ratio, "x", "<= 1.05x", statistics.median(ratio) <= 1.05)
        self.table.add(item, "limit / no threads", per_round("raw_threads", "raw_nothreads"), "x")
        versus_python = per_round("run_captured", "python")
        self.table.add(item, "run_captured / python", versus_python, "x", "< 1.00x (stretch)",
                       statistics.median(versus_python) < 1.0)
        self.table.add(item, "limit / python", per_round("raw_threads", "python"), "x")
        self.table.add(item, "1 polling thread / python", per_round("raw_one_thread", "python"), "x")
        self.table.add(item, "no threads / python", per_round("raw_nothreads", "python"), "x")

    # 3. Drain throughput and peak memory of a child flooding both outputs.
    def drain(self):
        size = self.args.drain_bytes if self.args.drain_bytes else (8 * MIB if self.quick else GIB + MIB)
        rounds = self.rounds if self.quick else max(1, min(self.rounds, 3))
        child = self.program("bench_flood_child")
        modes = ["run_captured", "raw_reserved", "raw_discard", "raw_chunked", "raw_realloc"]
        results = {mode: [] for mode in modes}
        for _ in range(rounds):
            for mode in modes:
                command = [self.program("bench_drain"), "--mode", mode, "--child", child, "--bytes", str(size)]
                results[mode].append(run_json(command)[0])
        item = "3 drain"
        self.table.note(item, "bytes per stream", f"{size / MIB:g} MiB")
        for mode in modes:
            self.table.add(item, f"{mode} throughput", [r["bytes_per_second"] for r in results[mode]], "MiB/s")
        speed = lambda mode: [r["bytes_per_second"] for r in results[mode]]
        ratio = [a / b for a, b in zip(speed("run_captured"), speed("raw_reserved"))]
        self.table.add(item, "run_captured / limit (reserved)", ratio, "x", ">= 0.90x",
                       statistics.median(ratio) >= 0.90)
        self.table.add(item, "launcher's buffer, not joined / limit",
                       [a / b for a, b in zip(speed("raw_chunked"), speed("raw_reserved"))], "x")
        self.table.add(item, "realloc-grown buffer / limit",
                       [a / b for a, b in zip(speed("raw_realloc"), speed("raw_reserved"))], "x")
        self.table.add(item, "run_captured / discarding drain",
                       [a / b for a, b in zip(speed("run_captured"), speed("raw_discard"))], "x")
        captured = 2 * size
        bound = 1.02 * captured + 16 * MIB
        peaks = [r["peak_resident_bytes"] for r in results["run_captured"]]
        self.table.add(item, "run_captured peak resident", peaks, "MiB", f"<= {bound / MIB:.0f} MiB",
                       statistics.median(peaks) <= bound)
        self.table.add(item, "run_captured peak / captured bytes", [p / captured for p in peaks], "x")
        for mode in ("raw_reserved", "raw_chunked", "raw_realloc"):
            self.table.add(item, f"{mode} peak resident", [r["peak_resident_bytes"] for r in results[mode]], "MiB")

    # 4a. 200 cases that each run a child working for 20 ms.
    def working(self):
        suite = self.program("bench_working_suite")
        gtest = self.program("bench_gtest_working")
        ours_filter = ["case_0000"] if self.quick else []
        gtest_filter = ["--gtest_filter=Bench.case_0000*"] if self.quick else []
        default, serial, peer, probes = [], [], [], []
        for _ in range(self.rounds):
            default.append(self.process_time(1, [suite] + ours_filter))
            serial.append(self.process_time(1, [suite, "--test-threads", "1"] + ours_filter))
            peer.append(self.process_time(1, [gtest] + gtest_filter))
            probes.append(run_json([self.program("bench_working_lock_probe")] + ours_filter,
                                   stderr_json=True)[0])
        cores = processors()
        goal = 0.7 * min(cores, 8)
        item = "4 per case (20 ms child)"
        cases = 10 if self.quick else 200
        self.table.note(item, "cases, processors", f"{cases} cases, {cores} processors")
        self.table.add(item, "ours, default threads", default, "ms")
        self.table.add(item, "ours, --test-threads 1", serial, "ms")
        self.table.add(item, "GoogleTest, serial", peer, "ms")
        speedup = [g / d for g, d in zip(peer, default)]
        self.table.add(item, "GoogleTest / ours default", speedup, "x", f">= {goal:.2f}x",
                       statistics.median(speedup) >= goal)
        self.table.add(item, "ours serial / GoogleTest", [s / g for s, g in zip(serial, peer)], "x")
        self.table.add(item, "creation lock held per run (median)", [p["hold_median"] for p in probes], "us")
        self.table.add(item, "creation lock held per run (p90)", [p["hold_p90"] for p in probes], "us")
        self.table.add(item, "wait for the lock per run (median)", [p["wait_median"] for p in probes], "us")
        self.table.add(item, "lock held, share of wall time",
                       [p["hold_total"] / p["seconds"] for p in probes], "x")

    # 4b. 10,000 trivial cases.
    def trivial(self):
        suite = self.program("bench_trivial_suite")
        gtest = self.program("bench_gtest_trivial")
        limit = self.program("bench_thread_limit")
        cases = 100 if self.quick else 10000
        ours_filter = ["case_000"] if self.quick else []
        gtest_filter = ["--gtest_filter=Bench.case_000*"] if self.quick else []
        count = 1 if self.quick else 3
        threads = str(processors())
        out_file = self.build / "bench" / "trivial_output.txt"
        sides = {
            "ours serial, /dev/null": ([suite, "--test-threads", "1"] + ours_filter, None),
            "ours serial, file": ([suite, "--test-threads", "1"] + ours_filter, out_file),
            "ours default, /dev/null": ([suite] + ours_filter, None),
            "ours default, file": ([suite] + ours_filter, out_file),
            "GoogleTest, /dev/null": ([gtest] + gtest_filter, None),
            "GoogleTest, file": ([gtest] + gtest_filter, out_file),
            "limit serial": ([limit, "--count", str(cases), "--threads", "1"], None),
            "limit parallel": ([limit, "--count", str(cases), "--threads", threads], None),
        }
        results = {name: [] for name in sides}
        for _ in range(self.rounds):
            for name, (command, stdout) in sides.items():
                results[name].append(self.process_time(count, command, stdout))
        out_file.unlink(missing_ok=True)
        item = "4 per case (trivial)"
        self.table.note(item, "cases", f"{cases} cases, {threads} threads by default")
        for name in sides:
            self.table.add(item, name, results[name], "ms")
        ratio = lambda a, b: [x / y for x, y in zip(results[a], results[b])]
        serial = ratio("ours serial, /dev/null", "limit serial")
        self.table.add(item, "ours serial / limit serial", serial, "x", "<= 1.30x", statistics.median(serial) <= 1.3)
        parallel = ratio("ours default, /dev/null", "limit parallel")
        self.table.add(item, "ours default / limit parallel", parallel, "x", "<= 1.30x",
                       statistics.median(parallel) <= 1.3)
        self.table.add(item, "ours serial / GoogleTest (/dev/null)",
                       ratio("ours serial, /dev/null", "GoogleTest, /dev/null"), "x")
        self.table.add(item, "ours serial / GoogleTest (file)", ratio("ours serial, file", "GoogleTest, file"), "x")
        self.table.add(item, "ours default / GoogleTest (/dev/null)",
                       ratio("ours default, /dev/null", "GoogleTest, /dev/null"), "x")
        self.table.add(item, "ours default / GoogleTest (file)", ratio("ours default, file", "GoogleTest, file"), "x")

    # 5. Start-up: listing the suite against an empty GoogleTest program.
    def startup(self):
        count = 5 if self.quick else 200
        suite = self.build / "suites" / "new_alarm_intake"
        empty = self.program("bench_gtest_empty")
        listing, plain, peer, peer_list = [], [], [], []
        # Without TERM the runner finds no terminal description to read.
        no_term = {name: value for name, value in os.environ.items() if name != "TERM"}
        for _ in range(self.rounds):
            listing.append(self.process_time(count, [suite, "--list"]))
            plain.append(self.process_time(count, [suite, "--list"], env=no_term))
            peer.append(self.process_time(count, [empty]))
            peer_list.append(self.process_time(count, [empty, "--gtest_list_tests"]))
        item = "5 start-up"
        self.table.add(item, "new_alarm_intake --list", listing, "us")
        self.table.add(item, "new_alarm_intake --list, TERM unset", plain, "us")
        self.table.add(item, "empty GoogleTest program", peer, "us")
        self.table.add(item, "empty GoogleTest --gtest_list_tests", peer_list, "us")
        ratio = [a / b for a, b in zip(listing, peer)]
        self.table.add(item, "--list / empty GoogleTest", ratio, "x", "<= 1.00x", statistics.median(ratio) <= 1.0)
        self.table.add(item, "--list, TERM unset / empty GoogleTest", [a / b for a, b in zip(plain, peer)], "x")

    # 6. Launch latency of the Windows build under Wine.
    def windows(self):
        build = Path(self.args.win_build).resolve()
        program = build / "bench" / "bench_latency_win.exe"
        child = build / "bench" / "bench_trivial_child.exe"
        if not program.exists():
            raise BenchFailure(f"{program} is missing: build the Windows tree first")
        env = dict(os.environ)
        env.setdefault("WINEPREFIX", "/tmp/wine-bench")
        env["WINEDEBUG"] = "-all"
        count = 5 if self.quick else 100
        lines = run_json(["wine", str(program), "--child", "Z:" + str(child).replace("/", "\\"),
                          "--count", str(count), "--rounds", str(self.rounds)], env=env)
        results = {}
        refused = 0
        for line in lines:
            results.setdefault(line["mode"], []).append(line["median_seconds"])
            refused += int(line.get("refused_starts", 0))
        item = "6 Wine latency"
        names = {"run_captured": "run_captured", "raw_named": "limit: CreateProcessW, named pipes, 2 threads",
                 "raw_anonymous": "CreateProcessW, anonymous pipes, 2 threads"}
        for mode, name in names.items():
            self.table.add(item, name + " per run", results[mode], "us")
        ratio = [a / b for a, b in zip(results["run_captured"], results["raw_named"])]
        self.table.add(item, "run_captured / limit", ratio, "x", "<= 1.15x", statistics.median(ratio) <= 1.15)
        self.table.note(item, "starts refused by Wine and made again", str(refused))
        self.table.add(item, "run_captured / anonymous pipes",
                       [a / b for a, b in zip(results["run_captured"], results["raw_anonymous"])], "x")

    def run(self, only):
        items = [("suite", self.suite), ("latency", self.latency), ("drain", self.drain),
                 ("working", self.working), ("trivial", self.trivial), ("startup", self.startup)]
        if self.args.win_build:
            items.append(("windows", self.windows))
        for name, step in items:
            if only and name not in only:
                continue
            started = time.monotonic()
            print(f"[{name}] ...", file=sys.stderr, flush=True)
            try:
                step()
            except BenchFailure as failure:
                self.failures.append(name)
                print(f"[{name}] FAILED: {failure}", file=sys.stderr, flush=True)
                continue
            print(f"[{name}] {time.monotonic() - started:.1f} s", file=sys.stderr, flush=True)


def machine(build):
    cpu = "unknown"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    compiler = "unknown"
    cache = Path(build) / "CMakeCache.txt"
    if cache.exists():
        found = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", cache.read_text(), re.M)
        if found:
            try:
                compiler = subprocess.run([found.group(1), "--version"], capture_output=True,
                                          text=True).stdout.splitlines()[0]
            except (OSError, IndexError):
                compiler = found.group(1)
    return {"processors": processors(), "cpu": cpu, "kernel": platform.release(), "compiler": compiler,
            "python": platform.python_version()}


def python_peer(child, count):
    """The Python side of the latency comparison: `subprocess.run` with three pipes."""
    times = []
    for _ in range(count):
        start = time.perf_counter()
        subprocess.run([child], stdin=subprocess.PIPE, capture_output=True, check=True)
        times.append(time.perf_counter() - start)
    print(json.dumps({"mode": "python", "seconds_per_run": sum(times) / count,
                      "median_seconds": statistics.median(times)}))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(REPO / "build" / "bench-native"),
                        help="native Release build tree (default: build/bench-native)")
    parser.add_argument("--win-build", help="Windows build tree; adds the Wine latency comparison")
    parser.add_argument("--quick", action="store_true", help="one round, tiny sizes: a smoke run")
    parser.add_argument("--rounds", type=int, default=5, help="rounds per comparison (default 5)")
    parser.add_argument("--drain-bytes", type=int, help="bytes per stream for the drain (default 1 GiB + 1 MiB)")
    parser.add_argument("--only", help="comma-separated items: suite,latency,drain,working,trivial,startup,windows")
    parser.add_argument("--no-build", action="store_true", help="do not build `bench_programs` first")
    parser.add_argument("--markdown", help="also write the machine and the table to this file")
    parser.add_argument("--python-peer", nargs=2, metavar=("CHILD", "COUNT"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.python_peer:
        python_peer(args.python_peer[0], int(args.python_peer[1]))
        return 0

    trees = [args.build] + ([args.win_build] if args.win_build else [])
    if not args.no_build:
        for tree in trees:
            built = subprocess.run(["cmake", "--build", tree, "--target", "bench_programs"],
                                   stdout=subprocess.DEVNULL)
            if built.returncode != 0:
                print(f"building the benchmarks of {tree} failed", file=sys.stderr)
                return 1
    bench = Bench(args)
    only = set(args.only.split(",")) if args.only else None
    bench.run(only)
    facts = machine(args.build)
    summary = (f"{facts['processors']} processors, {facts['cpu']}, kernel {facts['kernel']}, "
               f"{facts['compiler']}, Python {facts['python']}; rounds: {bench.rounds}")
    print(summary)
    bench.table.print()
    if args.markdown:
        Path(args.markdown).write_text(f"Machine: {summary}\n\n{bench.table.markdown()}\n")
    if bench.failures:
        print(f"failed: {', '.join(bench.failures)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
