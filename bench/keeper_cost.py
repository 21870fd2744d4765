#!/usr/bin/env python3
"""What the keeper costs: the 3-case suite against the same build making no keeper
(bench_suite_without_keeper), and `--list` against the suite of an older build, pinned to two
cores. The sides run interleaved, run by run, their order turned round every run, so that a load that
comes and goes weighs on both alike; a ratio is taken per round (of the fastest run on each
side, the one the load disturbed least; and of the medians) and the median and the middle half
of the ratios are printed.

    python3 bench/keeper_cost.py --build build/bench-native [--list-against <older build>]
"""

import argparse
import os
import statistics
import sys
import tempfile
import time


def timed(argv, env):
    null_in = os.open(os.devnull, os.O_RDONLY)
    null_out = os.open(os.devnull, os.O_WRONLY)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, null_in, 0), (os.POSIX_SPAWN_DUP2, null_out, 1),
                   (os.POSIX_SPAWN_DUP2, null_out, 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
        _, status, _ = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(null_in)
        os.close(null_out)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)} exited with {os.waitstatus_to_exitcode(status)}")
    return elapsed


def compare(label, ours, other, env, rounds, runs):
    ratios = []
    ours_times = []
    other_times = []
    medians = []
    for round_number in range(rounds):
        a = []
        b = []
        for run in range(runs):
            first, second = (ours, other) if (round_number + run) % 2 == 0 else (other, ours)
            t1 = timed(first, env)
            t2 = timed(second, env)
            (a if first is ours else b).append(t1)
            (b if first is ours else a).append(t2)
        # The fastest run of a round is the one the load disturbed least.
        ours_times.append(min(a))
        other_times.append(min(b))
        ratios.append(ours_times[-1] / other_times[-1])
        medians.append(statistics.median(a) / statistics.median(b))
    quartiles = statistics.quantiles(ratios, n=4)
    print(f"| {label} | {statistics.median(ours_times) * 1e3:.3f} ms | "
          f"{statistics.median(other_times) * 1e3:.3f} ms | {statistics.median(ratios):.4f}x | "
          f"{quartiles[0]:.4f} - {quartiles[2]:.4f} | {statistics.median(medians):.4f}x |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--list-against", help="a build of an older version (its suites/)")
    parser.add_argument("--cpus", default="0,1")
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    os.sched_setaffinity(0, {int(cpu) for cpu in args.cpus.split(",")})
    suite = os.path.abspath(os.path.join(args.build, "suites", "new_alarm_intake"))
    without = os.path.abspath(os.path.join(args.build, "bench", "bench_suite_without_keeper"))
    vorn = os.path.abspath(os.path.join(args.build, "vorn"))
    with tempfile.TemporaryDirectory() as temporary:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TMPDIR": temporary,
               "CASERUN_BIN_vorn": vorn, "TERM": "xterm"}
        load = os.getloadavg()
        print(f"cores {args.cpus}; {args.rounds} rounds of {args.runs} runs a side; "
              f"load average at start {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")
        print("| measure | ours (fastest of a round, median) | other side | ratio | middle half "
              "| ratio of the rounds' medians |")
        print("|---|---|---|---|---|---|")
        compare("3 cases: the suite / the same build making no keeper", [suite], [without], env,
                args.rounds, args.runs)
        if args.list_against:
            older = os.path.abspath(os.path.join(args.list_against, "suites", "new_alarm_intake"))
            compare("`--list`: the suite / the older build", [suite, "--list"],
                    [older, "--list"], env, args.rounds, args.runs)
        load = os.getloadavg()
        print(f"load average at end {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")


if __name__ == "__main__":
    main()
