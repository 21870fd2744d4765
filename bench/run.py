#!/usr/bin/env python3
"""Measures the suite and its launcher against the floors under them and prints one table.

    python3 bench/run.py [--build DIR] [--windows-build DIR] [--baseline-build DIR] [--quick]
                         [--rounds N] [--two-cores A,B] [--only NAME,...] [--no-build]
                         [--markdown FILE]

Each goal compares our side with a floor: a lean C program (bench/floors/*.c, built by
bench/CMakeLists.txt) doing the same work, or with a named peer (Python's subprocess.run,
GoogleTest programs, the suite as built from an earlier commit). Like is compared with like:
the floors and the GoogleTest peers are linked as the suite is (static-pie on Linux), and they
do the work the suite cannot leave out: output pipes raised to 1 MiB, each case on a thread of
its own, each result line written as the console formats write it (three writes, each
flushed). A serial side is compared with a serial one and a parallel side with a parallel one.
Sides alternate run by run within each round, the order turned round every round; a ratio is
taken per round, and the table shows its median and its range over the rounds. Absolute
figures depend on the machine and its load; the ratios are the result.

Rows marked "2 cores" run both sides pinned to two processors (--two-cores, default the last
two this process may use), as on the two-core machines most CI runners are; the Wine rows pin
a Wine server of their own there too, in a prefix of their own beside the build's.
--baseline-build names a build tree of an earlier commit (7b25d43) for the `--list` row.

The build trees must be configured already (Release for real figures); the script first
builds their `bench_programs` target. --quick runs one round with tiny sizes and judges
nothing: a smoke run for CI. The script exits with status 1 when a program fails; a missed
goal is reported, not an error.
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
GIB = 1 << 30
MIB = 1 << 20


class BenchFailure(Exception):
    pass


def run_json(command, env=None):
    """Runs a benchmark program and returns the JSON lines it printed on standard output."""
    done = subprocess.run([str(part) for part in command], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, env=env)
    if done.returncode != 0:
        raise BenchFailure(f"{' '.join(map(str, command))} exited with {done.returncode}:\n"
                           f"{done.stderr.strip()[-2000:]}")
    lines = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
    if not lines:
        raise BenchFailure(f"{' '.join(map(str, command))} printed no result")
    return lines


def timed(command, env=None, expect_status=0):
    """One whole run of `command`, its outputs on /dev/null: wall seconds and peak resident
    bytes (ru_maxrss from wait4)."""
    argv = [str(part) for part in command]
    program = argv[0] if "/" in argv[0] else (shutil.which(argv[0]) or argv[0])
    null_in = os.open(os.devnull, os.O_RDONLY)
    null_out = os.open(os.devnull, os.O_WRONLY)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, null_in, 0), (os.POSIX_SPAWN_DUP2, null_out, 1),
                   (os.POSIX_SPAWN_DUP2, null_out, 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(program, argv, env if env is not None else os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(null_in)
        os.close(null_out)
    code = os.waitstatus_to_exitcode(status)
    if expect_status is not None and code != expect_status:
        raise BenchFailure(f"{' '.join(argv)} exited with {code}")
    return elapsed, usage.ru_maxrss * 1024


def counted_run(command, env):
    """One whole run of `command` with its standard output counted, not kept: the peak resident
    bytes (ru_maxrss from wait4) and the bytes it printed."""
    argv = [str(part) for part in command]
    with open(os.devnull, "rb") as null_in, open(os.devnull, "wb") as null_err:
        child = subprocess.Popen(argv, stdin=null_in, stdout=subprocess.PIPE, stderr=null_err, env=env)
        printed = 0
        while True:
            piece = child.stdout.read(1 << 20)
            if not piece:
                break
            printed += len(piece)
        child.stdout.close()
        _, _, usage = os.wait4(child.pid, 0)
        child.returncode = 0
    return usage.ru_maxrss * 1024, printed


def processors():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


class Pinned:
    """Within `with Pinned(cores):` this process, and so every process it starts, runs on
    `cores` only; the affinity it had comes back at the end. No cores: nothing changes."""

    def __init__(self, cores):
        self.cores = set(cores) if cores else None
        self.before = None

    def __enter__(self):
        if self.cores:
            self.before = os.sched_getaffinity(0)
            os.sched_setaffinity(0, self.cores)
        return self

    def __exit__(self, *unused):
        if self.before is not None:
            os.sched_setaffinity(0, self.before)
            self.before = None


def two_cores(chosen):
    """The two processors the pinned rows run on: `A,B`, else the last two this process may use
    (none on a machine of one: the pinned rows are skipped there)."""
    allowed = sorted(os.sched_getaffinity(0))
    if not chosen and len(allowed) < 2:
        return None
    cores = [int(part) for part in chosen.split(",")] if chosen else allowed[-2:]
    if len(cores) != 2 or not set(cores) <= set(allowed):
        raise SystemExit(f"--two-cores needs two of the processors {allowed}")
    return cores


def load_average():
    try:
        return "{:.2f} {:.2f} {:.2f}".format(*os.getloadavg())
    except OSError:
        return "unknown"


def spread(values):
    return statistics.median(values), min(values), max(values)


def format_value(value, unit):
    if unit == "x":
        return f"{value:.3f}x"
    if unit == "ms":
        return f"{value * 1e3:.2f} ms"
    if unit == "us":
        return f"{value * 1e6:.0f} us"
    if unit == "MiB":
        return f"{value / MIB:.1f} MiB"
    if unit == "MiB/s":
        return f"{value / MIB:.0f} MiB/s"
    if unit == "runs/s":
        return f"{value:.0f} runs/s"
    return f"{value:g} {unit}"


class Table:
    HEADERS = ("measure", "ours", "floor or peer", "ratio", "ratio min - max", "goal", "verdict")

    def __init__(self, judge):
        self.rows = []
        # A smoke run's sizes are too small for its figures to say anything about a goal.
        self.judge = judge

    def compare(self, measure, ours, floor, unit, ratios, goal, holds, floor_name=""):
        """A row: our median, the floor's median, the ratio's median and range, the verdict."""
        ratio, low, high = spread(ratios)
        verdict = ""
        if goal and holds and self.judge:
            verdict = "met" if holds(ratio) else "missed"
        floor_text = format_value(statistics.median(floor), unit) if floor else ""
        if floor_name:
            floor_text = f"{floor_name}: {floor_text}" if floor_text else floor_name
        self.rows.append((measure, format_value(statistics.median(ours), unit), floor_text,
                          format_value(ratio, "x"), f"{low:.3f} - {high:.3f}", goal, verdict))

    def report(self, measure, ours, unit, floor_text, ratios=None, goal="(report only)", verdict=""):
        if ratios:
            ratio, low, high = spread(ratios)
            ratio_text, span = format_value(ratio, "x"), f"{low:.3f} - {high:.3f}"
        else:
            ratio_text, span = "", ""
        value = format_value(statistics.median(ours), unit) if ours else ""
        self.rows.append((measure, value, floor_text, ratio_text, span, goal,
                          verdict if self.judge else ""))

    def skipped(self, measure, reason, goal):
        self.rows.append((measure, "skipped", reason, "", "", goal, "skipped"))

    def print(self):
        rows = [self.HEADERS] + self.rows
        widths = [max(len(str(row[i])) for row in rows) for i in range(len(self.HEADERS))]
        for row in rows:
            print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())

    def markdown(self):
        lines = ["| " + " | ".join(self.HEADERS) + " |", "|" + "---|" * len(self.HEADERS)]
        for row in self.rows:
            lines.append("| " + " | ".join(str(cell) for cell in row) + " |")
        return "\n".join(lines)


def per_round(values_a, values_b):
    return [a / b for a, b in zip(values_a, values_b)]


def make_home(vorn, with_message):
    """A home as the cases make theirs (for the floor whose homes are made beforehand)."""
    home = Path(tempfile.mkdtemp(prefix=".tmp"))
    (home / ".claude").mkdir()
    (home / ".claude" / "settings.json").write_text(
        f'{{"env":{{"VORN":"{vorn}","LIVE":"{vorn} live"}},"hooks":{{}}}}')
    (home / ".claude" / "LIVE_AGENT_IDS.json").write_text('{"ids":[],"last_used":""}')
    (home / "drelk").mkdir()
    if with_message:
        (home / "msg.txt").write_text("reminder from file\n")
    return home


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = Path(args.build).resolve()
        self.bin = self.build / "bench"
        self.quick = args.quick
        self.rounds = 1 if args.quick else args.rounds
        self.threads = min(15, processors())
        self.two_cores = two_cores(args.two_cores)
        self.table = Table(judge=not args.quick)
        self.failures = []

    def program(self, name):
        path = self.bin / name
        if not path.exists():
            raise BenchFailure(f"{path} is missing: build the tree first")
        return path

    def batch_time(self, count, command, env=None):
        """Median wall time of `count` whole runs of `command` in a row, timed by a C++ timer."""
        line = [self.program("bench_process_time"), "--count", count, "--"] + list(command)
        return run_json(line, env=env)[0]["median_seconds"]

    # The suite's three cases against the floor that runs them as the suite must (each case on
    # a thread of its own making and removing its home), on every processor and pinned to two;
    # and against the floor whose homes are made beforehand, which leaves out work the suite
    # cannot (report only).
    def suite(self):
        runs = 1 if self.quick else 10
        vorn = self.build / "vorn"
        suite = [self.build / "suites" / "new_alarm_intake"]
        floor = [self.program("bench_suite_floor"), "--vorn", vorn]
        pins = [("", None)] + ([(", 2 cores", self.two_cores)] if self.two_cores else [])
        figures = {(name, side): [] for name, _ in pins for side in ("ours", "making", "prepared")}

        def prepared():
            homes = [make_home(vorn, number == 1) for number in range(3)]
            try:
                return timed(floor + ["--homes"] + homes)[0]
            finally:
                for home in homes:
                    shutil.rmtree(home)

        for number in range(self.rounds):
            taken = {key: [] for key in figures}
            for run in range(runs):
                for name, cores in (pins if (number + run) % 2 == 0 else reversed(pins)):
                    with Pinned(cores):
                        sides = [("ours", lambda: timed(suite)[0]),
                                 ("making", lambda: timed(floor + ["--make-homes"])[0]),
                                 ("prepared", prepared)]
                        for side, measure in (sides if run % 2 == 0 else reversed(sides)):
                            taken[(name, side)].append(measure())
            for key, values in taken.items():
                figures[key].append(statistics.median(values))
        for name, _ in pins:
            ours, making = figures[(name, "ours")], figures[(name, "making")]
            self.table.compare(f"suite wall time, 3 cases{name} (floor: each case on a thread, making and "
                               "removing its home)", ours, making, "ms", per_round(ours, making), "<= 1.05x",
                               lambda r: r <= 1.05)
        if not self.two_cores:
            self.table.skipped("suite wall time, 3 cases, 2 cores", "fewer than 2 processors", "<= 1.05x")
        for name, _ in pins:
            ours, prepared_ = figures[(name, "ours")], figures[(name, "prepared")]
            self.table.compare(f"  the same{name} against the floor whose homes are made beforehand", ours,
                               prepared_, "ms", per_round(ours, prepared_), "(report only)", None)

    # One captured run of a trivial child: in-process, and as a whole process. Within a round
    # the sides take turns in batches (10 batches per side), so that a change of the machine's
    # load during the round falls on every side alike; a side's figure for the round is the
    # median of its batches' medians.
    def latency(self):
        batches = 1 if self.quick else 10
        count = 20 if self.quick else 50
        whole = 5 if self.quick else 10
        child = self.program("bench_trivial_child")
        ours_line = [self.program("bench_latency"), "--child", child]
        floor_line = [self.program("bench_latency_floor"), "--child", child]
        python_line = [sys.executable, __file__, "--python-peer", child, str(count)]
        ours, floor, python, ours_whole, floor_whole = [], [], [], [], []
        for _ in range(self.rounds):
            taken = [[], [], [], [], []]
            for _ in range(batches):
                taken[0].append(run_json(ours_line + ["--count", count])[0]["median_seconds"])
                taken[1].append(run_json(floor_line + ["--count", count])[0]["median_seconds"])
                taken[2].append(run_json(python_line)[0]["median_seconds"])
                taken[3].append(self.batch_time(whole, ours_line + ["--count", 1]))
                taken[4].append(self.batch_time(whole, floor_line + ["--count", 1]))
            for figures, batch in zip((ours, floor, python, ours_whole, floor_whole), taken):
                figures.append(statistics.median(batch))
        self.table.compare("launcher: run_captured latency, in-process (serial)", ours, floor, "us",
                           per_round(ours, floor), "<= 1.02x", lambda r: r <= 1.02)
        self.table.compare("launcher: run_captured latency, whole process (serial)", ours_whole, floor_whole, "us",
                           per_round(ours_whole, floor_whole), "<= 1.10x", lambda r: r <= 1.10)
        self.table.compare("launcher: run_captured latency, in-process, against Python", ours, python, "us",
                           per_round(ours, python), "<= 0.86x", lambda r: r <= 0.86,
                           floor_name="subprocess.run")

    # 1000 cases that each run a child working for 20 ms, on the machine's threads, against the
    # floor running each on a thread of its own with its result line.
    def working(self):
        cases = 10 if self.quick else 1000
        work_child = self.program("bench_work_child")
        suite = [self.program("bench_working_suite"), "--test-threads", self.threads]
        if self.quick:
            suite.append("case_000")
        floor = [self.program("bench_parallel_floor"), "--count", cases, "--threads", self.threads,
                 "--as-cases", "--", work_child, "20"]
        ours, limit = [], []
        for number in range(self.rounds):
            sides = [(ours, suite), (limit, floor)]
            for figures, command in (sides if number % 2 == 0 else reversed(sides)):
                figures.append(timed(command)[0])
        self.table.compare(f"generated suite: {cases} cases x 20 ms child, {self.threads} threads (floor: a "
                           "thread per case)", ours, limit, "ms", per_round(ours, limit), "<= 1.20x",
                           lambda r: r <= 1.20)

    # Trivial tools started as fast as the machine's threads can: the generated suite of 1000
    # cases, a thread per case and one trivial tool run each (the work child told to exit at
    # once), at 1, 4, 8 and 15 threads, against the floor doing the same (a thread per case, its
    # result line); and the launcher alone on persistent threads against the floor without
    # case threads.
    def throughput(self):
        cases = 10 if self.quick else 1000
        work_child = self.program("bench_work_child")
        env = dict(os.environ, BENCH_WORK_MS="0")
        counts = [1, self.threads] if self.quick else sorted({1, 4, 8, self.threads} & set(range(1, self.threads + 1)))
        # One run of 1000 cases at one thread is short: several runs of each side per round.
        runs = 1 if self.quick else 3
        for threads in counts:
            suite = [self.program("bench_working_suite"), "--test-threads", threads]
            if self.quick:
                suite.append("case_000")
            floor = [self.program("bench_parallel_floor"), "--count", cases, "--threads", threads, "--as-cases",
                     "--", work_child, "0"]
            ours, limit = [], []
            for number in range(self.rounds):
                taken = [[], []]
                sides = [(taken[0], suite), (taken[1], floor)]
                for run in range(runs):
                    for figures, command in (sides if (number + run) % 2 == 0 else reversed(sides)):
                        figures.append(cases / timed(command, env=env)[0])
                ours.append(statistics.median(taken[0]))
                limit.append(statistics.median(taken[1]))
            self.table.compare(f"spawn throughput, generated suite, {cases} cases, {threads} threads "
                               "(floor: a thread per case, its result line)", ours, limit, "runs/s",
                               per_round(ours, limit), ">= 0.95x", lambda r: r >= 0.95)
        runs = 60 if self.quick else 3000
        child = self.program("bench_trivial_child")
        shape = ["--count", runs, "--threads", self.threads, "--", child]
        ours, floor = [], []
        for number in range(self.rounds):
            sides = [(ours, [self.program("bench_throughput")] + shape),
                     (floor, [self.program("bench_parallel_floor")] + shape)]
            for figures, command in (sides if number % 2 == 0 else reversed(sides)):
                figures.append(runs / run_json(command)[0]["seconds"])
        self.table.compare(f"launcher: spawn throughput, trivial child, {self.threads} persistent threads", ours,
                           floor, "runs/s", per_round(ours, floor), ">= 0.85x", lambda r: r >= 0.85)

    # A child flooding both outputs: the suite's own case against it (the flood child started
    # as `vorn`, its standard error opening with the marker line), the launcher alone against
    # it, and the peak memory of the suite's cases.
    def drain(self):
        size = 8 * MIB if self.quick else GIB
        rounds = 1 if self.quick else max(7, self.rounds)
        child = self.program("bench_flood_child")
        name = f"{size / MIB:g} MiB"
        suite = self.build / "suites" / "new_alarm_intake"

        def tool_env(value, status=0, flood=size):
            return dict(os.environ, CASERUN_BIN_vorn=str(child), BENCH_FLOOD_BYTES=str(flood),
                        BENCH_FLOOD_VALUE=str(value), BENCH_FLOOD_STATUS=str(status), BENCH_FLOOD_MARKER="1")

        # The suite's case: whole processes on both sides, the floor reading with two threads.
        case_ours, case_floor = [], []
        floor_line = [self.program("bench_drain_floor"), "--child", child, "--bytes", size]
        for number in range(rounds):
            sides = [(case_ours, [suite, "--exact", "stdin_body_accepted"]), (case_floor, floor_line)]
            for figures, command in (sides if number % 2 == 0 else reversed(sides)):
                figures.append(2 * size / timed(command, env=tool_env(120))[0])
        self.table.compare(f"capture throughput, the suite's stdin_body_accepted, {name} + {name}, marker line "
                           f"first, {rounds} rounds (floor: two reader threads, whole process)", case_ours,
                           case_floor, "MiB/s", per_round(case_ours, case_floor), ">= 0.95x", lambda r: r >= 0.95)

        ours, floor, one_thread, ours_peak, floor_peak = [], [], [], [], []
        for _ in range(rounds):
            mine = run_json([self.program("bench_drain"), "--child", child, "--bytes", size])[0]
            theirs = run_json(floor_line)[0]
            polled = run_json(floor_line + ["--poll"])[0]
            ours.append(mine["bytes_per_second"])
            ours_peak.append(mine["peak_resident_bytes"])
            floor.append(theirs["bytes_per_second"])
            floor_peak.append(theirs["peak_resident_bytes"])
            one_thread.append(polled["bytes_per_second"])
        self.table.compare(f"launcher: capture throughput, {name} + {name} in 64 KiB blocks, {rounds} rounds", ours,
                           floor, "MiB/s", per_round(ours, floor), ">= 0.95x", lambda r: r >= 0.95)
        # What a capture without threads can reach: the same floor on one poll loop.
        self.table.compare("  the same against one poll loop on the calling thread (C, 1 MiB pipes)", ours,
                           one_thread, "MiB/s", per_round(ours, one_thread), "(report only)", None)
        self.table.report("  one poll loop (C) against the two reader threads (C)", one_thread, "MiB/s",
                          "", per_round(one_thread, floor))
        self.table.report("  peak resident of the drain programs", ours_peak, "MiB",
                          f"floor: {format_value(statistics.median(floor_peak), 'MiB')}",
                          per_round(ours_peak, floor_peak))

        # Peak memory of a whole passing case of the suite, text and non-text, one case per run.
        captured = 2 * size
        bound = 1.02 * captured + 16 * MIB
        peak_rounds = 1 if self.quick else 3
        for case in ("stdin_body_accepted", "message_file_body_accepted"):
            for value, kind in ((120, "text"), (255, "0xFF")):
                peaks = [timed([suite, "--exact", case], env=tool_env(value))[1] for _ in range(peak_rounds)]
                peak = statistics.median(peaks)
                self.table.report(f"peak resident, passing {case}, {name} of {kind} per stream", peaks, "MiB",
                                  f"bound 1.02 x captured + 16 MiB = {format_value(bound, 'MiB')}",
                                  [p / captured for p in peaks], f"<= {format_value(bound, 'MiB')}",
                                  "met" if peak <= bound else "missed")

        # A failing case: both outputs in its failure message, against the size of its report.
        failing_size = MIB if self.quick else 256 * MIB
        peaks, reports = [], []
        for _ in range(peak_rounds):
            peak, report = counted_run([suite, "--exact", "stdin_body_accepted"],
                                       tool_env(255, status=1, flood=failing_size))
            peaks.append(peak)
            reports.append(report)
        report = statistics.median(reports)
        failing_bound = 2 * report + 16 * MIB
        self.table.report(f"peak resident, failing stdin_body_accepted, {failing_size / MIB:g} MiB of 0xFF per "
                          f"stream (report {format_value(report, 'MiB')})", peaks, "MiB",
                          f"bound 2 x report + 16 MiB = {format_value(failing_bound, 'MiB')}",
                          [p / r for p, r in zip(peaks, reports)], f"<= {format_value(failing_bound, 'MiB')}",
                          "met" if statistics.median(peaks) <= failing_bound else "missed")

        # The same failing case keeping its evidence: the files are written from the bytes the
        # case holds, so the peak stays within 16 MiB of the run without.
        evidence_peaks = []
        for _ in range(peak_rounds):
            with tempfile.TemporaryDirectory() as evidence:
                env = dict(tool_env(255, status=1, flood=failing_size), CASERUN_EVIDENCE_DIR=evidence)
                evidence_peaks.append(counted_run([suite, "--exact", "stdin_body_accepted"], env)[0])
        evidence_bound = statistics.median(peaks) + 16 * MIB
        self.table.report(f"peak resident, the same failing case with CASERUN_EVIDENCE_DIR set", evidence_peaks,
                          "MiB", f"without: {format_value(statistics.median(peaks), 'MiB')}",
                          [e / p for e, p in zip(evidence_peaks, peaks)],
                          f"<= without + 16 MiB = {format_value(evidence_bound, 'MiB')}",
                          "met" if statistics.median(evidence_peaks) <= evidence_bound else "missed")

    # Listing the suite, with TERM set, against the same suite built from an earlier commit
    # (7b25d43, --baseline-build) and against an empty GoogleTest program (report only).
    def startup(self):
        count = 5 if self.quick else 200
        suite = self.build / "suites" / "new_alarm_intake"
        env = dict(os.environ, TERM=os.environ.get("TERM") or "xterm-256color")
        peers = {}
        baseline = Path(self.args.baseline_build).resolve() / "suites" / "new_alarm_intake" \
            if self.args.baseline_build else None
        if baseline is not None:
            if not baseline.exists():
                raise BenchFailure(f"{baseline} is missing: build the baseline tree first")
            peers["baseline"] = [baseline, "--list"]
        try:
            peers["gtest"] = [self.program("bench_gtest_empty")]
        except BenchFailure:
            pass
        # As in the latency item, the sides take turns in batches within a round.
        batches = 1 if self.quick else 10
        sides = {"ours": [suite, "--list"], **peers}
        figures = {name: [] for name in sides}
        for number in range(self.rounds):
            taken = {name: [] for name in sides}
            for batch in range(batches):
                order = list(sides) if (number + batch) % 2 == 0 else list(reversed(sides))
                for name in order:
                    taken[name].append(self.batch_time(count // batches, sides[name], env=env))
            for name in sides:
                figures[name].append(statistics.median(taken[name]))
        measure = f"--list start-up, TERM={env['TERM']}"
        ours = figures["ours"]
        if "baseline" in figures:
            self.table.compare(f"{measure} (peer: the suite at 7b25d43)", ours, figures["baseline"], "us",
                               per_round(ours, figures["baseline"]), "<= 1.00x", lambda r: r <= 1.00,
                               floor_name="7b25d43")
        else:
            self.table.skipped(f"{measure} (peer: the suite at 7b25d43)", "no --baseline-build", "<= 1.00x")
        if "gtest" in figures:
            self.table.compare(f"  the same against an empty GoogleTest program, linked as the suite is", ours,
                               figures["gtest"], "us", per_round(ours, figures["gtest"]), "(report only)", None,
                               floor_name="empty GoogleTest")
        else:
            self.table.skipped("  the same against an empty GoogleTest program", "no GoogleTest in this build",
                               "(report only)")

    # 10,000 trivial cases: serially against a thread per case in C, each result line written
    # as the suite writes it (and the same without the thread, and GoogleTest); in parallel
    # against C threads with and without a thread per case.
    def cases(self):
        cases = 10 if self.quick else 10000
        suite = [self.program("bench_trivial_suite")]
        floor = [self.program("bench_case_threads_floor"), "--cases", cases]
        peer = None
        try:
            peer = [self.program("bench_gtest_trivial")]
        except BenchFailure:
            pass
        if self.quick:
            suite.append("case_0000")
            if peer:
                peer.append("--gtest_filter=trivial.case_0000*")
        serial = suite + ["--test-threads", 1]
        parallel = suite + ["--test-threads", self.threads]
        sides = {"ours": serial, "floor": floor, "inline": floor + ["--inline"], "ours_parallel": parallel,
                 "floor_parallel": floor + ["--threads", self.threads, "--inline"],
                 "floor_parallel_threads": floor + ["--threads", self.threads]}
        if peer:
            sides["peer"] = peer
        # One run of 10,000 cases is a long sample already: one run of each side per round, the
        # order turned round every round.
        medians = {name: [] for name in sides}
        for number in range(self.rounds):
            order = list(sides) if number % 2 == 0 else list(reversed(sides))
            for name in order:
                medians[name].append(timed(sides[name])[0])
        name = f"{cases} trivial cases"
        if peer:
            self.table.compare(f"{name}, serial", medians["ours"], medians["peer"], "ms",
                               per_round(medians["ours"], medians["peer"]), "(report only)", None,
                               floor_name="GoogleTest")
        else:
            self.table.skipped(f"{name}, serial, against GoogleTest", "no GoogleTest in this build",
                               "(report only)")
        self.table.compare(f"{name}, serial (floor: a thread per case, its result line)", medians["ours"],
                           medians["floor"], "ms", per_round(medians["ours"], medians["floor"]), "<= 1.05x",
                           lambda r: r <= 1.05)
        # What making and joining a thread costs the floor per case, and which share of our
        # time that is.
        thread_cost = [(floor - bare) / cases for floor, bare in zip(medians["floor"], medians["inline"])]
        shares = [(floor - bare) / ours
                  for floor, bare, ours in zip(medians["floor"], medians["inline"], medians["ours"])]
        bare_text = format_value(statistics.median(medians["inline"]), "ms")
        self.table.report("  a thread per case, per case (floor - floor without threads); ratio: share of ours",
                          thread_cost, "us", f"floor without threads: {bare_text}", shares)
        threads = self.threads
        self.table.compare(f"{name}, {threads} threads (floor: {threads} threads, no thread per case)",
                           medians["ours_parallel"], medians["floor_parallel"], "ms",
                           per_round(medians["ours_parallel"], medians["floor_parallel"]), "(report only)", None)
        self.table.compare(f"{name}, {threads} threads (floor: {threads} threads, each making a thread per case)",
                           medians["ours_parallel"], medians["floor_parallel_threads"], "ms",
                           per_round(medians["ours_parallel"], medians["floor_parallel_threads"]), "(report only)",
                           None)

    # The Windows build's suite under Wine against three raw CreateProcessW runs, with the
    # creation lock and without; on every processor and pinned to two cores with a Wine server
    # of its own there.
    def windows(self):
        def measure(name):
            return (f"suite under Wine, 3 cases{name} (floor: each case on a thread, with its home, the creation "
                    "lock around its starts)")

        build = Path(self.args.windows_build).resolve() if self.args.windows_build else None
        if build is None or shutil.which("wine") is None:
            for name in ("", ", 2 cores"):
                self.table.skipped(measure(name),
                                   "no --windows-build" if build is None else "no wine", "<= 1.10x")
            return
        suite = build / "suites" / "new_alarm_intake.exe"
        floor = build / "bench" / "bench_suite_floor_win32.exe"
        for path in (suite, floor):
            if not path.exists():
                raise BenchFailure(f"{path} is missing: build the Windows tree first")
        base_env = dict(os.environ, WINEDEBUG="-all")
        base_env.setdefault("WINEPREFIX", str(build.parent / "wineprefix"))
        # Each setting has a prefix of its own and so a server of its own, started (as the
        # prefix's services are) on the processors of that setting: the pinned rows' server
        # runs on the same two cores. A server outlives each run, so that no side pays for
        # starting it.
        pins = [("", None, base_env)]
        if self.two_cores:
            pins.append((", 2 cores", self.two_cores,
                         dict(base_env, WINEPREFIX=base_env["WINEPREFIX"] + "-two-cores")))
        for _, cores, env in pins:
            with Pinned(cores):
                if not Path(env["WINEPREFIX"]).exists():
                    Path(env["WINEPREFIX"]).mkdir(parents=True)
                    subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
                    subprocess.run(["wineserver", "-w"], env=env, check=False)
                # Its outputs go nowhere: a server holding this script's would keep a reader of
                # them waiting for a minute after the script ends.
                subprocess.run(["wineserver", "-p60"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        vorn = "Z:" + str(build / "vorn.exe").replace("/", "\\")
        runs = 1 if self.quick else 3
        refused = [0]

        # Under load Wine now and then refuses a CreateProcessW (error 1359); such a run, of
        # either side, is made again and counted.
        def wine_run(command, env):
            for _ in range(4):
                try:
                    return timed(["wine"] + command, env=env)[0]
                except BenchFailure:
                    refused[0] += 1
            raise BenchFailure(f"wine {command[0]} failed four times in a row")

        for _, cores, env in pins:
            with Pinned(cores):
                wine_run([floor, "--vorn", vorn], env)
        figures = {(name, side): [] for name, _, _ in pins for side in ("ours", "locked", "floor")}
        for number in range(self.rounds):
            taken = {key: [] for key in figures}
            for run in range(runs):
                for name, cores, env in (pins if (number + run) % 2 == 0 else reversed(pins)):
                    sides = [("ours", [suite]), ("locked", [floor, "--vorn", vorn, "--lock"]),
                             ("floor", [floor, "--vorn", vorn])]
                    with Pinned(cores):
                        for side, command in (sides if number % 2 == 0 else reversed(sides)):
                            taken[(name, side)].append(wine_run(command, env))
            for key, values in taken.items():
                figures[key].append(statistics.median(values))
        for name, _, _ in pins:
            ours, locked = figures[(name, "ours")], figures[(name, "locked")]
            self.table.compare(measure(name), ours, locked, "ms", per_round(ours, locked), "<= 1.10x", lambda r: r <= 1.10)
            unlocked = figures[(name, "floor")]
            self.table.compare(f"  the same{name} against the floor without the lock", ours, unlocked, "ms",
                               per_round(ours, unlocked), "(report only)", None)
        if not self.two_cores:
            self.table.skipped(measure(", 2 cores"), "fewer than 2 processors", "<= 1.10x")
        self.table.report("  runs under Wine that failed and were made again", None, "", str(refused[0]), goal="")

    def run(self, only):
        items = [("suite", self.suite), ("latency", self.latency), ("working", self.working),
                 ("throughput", self.throughput), ("drain", self.drain), ("startup", self.startup),
                 ("cases", self.cases), ("windows", self.windows)]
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


def machine():
    cpu = "unknown"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return f"{processors()} processors, {cpu}, kernel {platform.release()}, Python {platform.python_version()}"


def python_peer(child, count):
    """The Python side of the latency comparison: `subprocess.run` with three pipes."""
    times = []
    for _ in range(count):
        start = time.perf_counter()
        subprocess.run([child], stdin=subprocess.PIPE, capture_output=True, check=True)
        times.append(time.perf_counter() - start)
    print(json.dumps({"mode": "python", "median_seconds": statistics.median(times)}))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(REPO / "build" / "bench-native"),
                        help="native build tree, Release for real figures (default: build/bench-native)")
    parser.add_argument("--windows-build", "--win-build", dest="windows_build",
                        help="Windows build tree; adds the suite under Wine")
    parser.add_argument("--baseline-build", help="build tree of the suite at 7b25d43, for the --list row")
    parser.add_argument("--two-cores", help="the two processors of the pinned rows, A,B (default: the last two)")
    parser.add_argument("--quick", action="store_true", help="one round, tiny sizes, no verdicts: a smoke run")
    parser.add_argument("--rounds", type=int, default=7, help="rounds per comparison (default 7)")
    parser.add_argument("--only", help="comma-separated: suite,latency,working,throughput,drain,startup,cases,windows")
    parser.add_argument("--no-build", action="store_true", help="do not build `bench_programs` first")
    parser.add_argument("--markdown", help="also write the machine and the table to this file")
    parser.add_argument("--python-peer", nargs=2, metavar=("CHILD", "COUNT"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.python_peer:
        python_peer(args.python_peer[0], int(args.python_peer[1]))
        return 0

    trees = [args.build] + ([args.windows_build] if args.windows_build else [])
    if not args.no_build:
        for tree in trees:
            # One job per core this process may use, unless the environment already says.
            jobs = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else [
                "--parallel", str(processors())]
            built = subprocess.run(["cmake", "--build", tree, "--target", "bench_programs"] + jobs,
                                   stdout=subprocess.DEVNULL)
            if built.returncode != 0:
                print(f"building the benchmarks of {tree} failed", file=sys.stderr)
                return 1
    bench = Bench(args)
    load_start = load_average()
    started = time.monotonic()
    bench.run(set(args.only.split(",")) if args.only else None)
    summary = (f"Machine: {machine()}; threads: {bench.threads} (min(15, processors)); "
               f"2 cores: {','.join(map(str, bench.two_cores)) if bench.two_cores else 'none'}; "
               f"rounds: {bench.rounds}; "
               f"load average at start {load_start}, at end {load_average()}; "
               f"{time.monotonic() - started:.0f} s")
    print(summary)
    bench.table.print()
    if args.markdown:
        Path(args.markdown).write_text(f"{summary}\n\n{bench.table.markdown()}\n")
    if bench.failures:
        print(f"failed: {', '.join(bench.failures)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
