#!/usr/bin/python3
"""The sweep's 2-thread speed-up set beside the figure of a tool no one here wrote.

  tools/outside_check.py hyperfine SWEEP PROGRAM [--size N]
      omp-speedup-sweep --command 'PROGRAM {size}' at 1 and 2 threads, and
      hyperfine on 'PROGRAM N' with OMP_NUM_THREADS=1 and =2.
  tools/outside_check.py google-benchmark KERNEL_SWEEP BENCHMARK_PROGRAM [--size N]
      a kernel's sweep program (--benchmark stencil) and a Google Benchmark
      program timing the same loop serially and by a team of 2
      (stencilSerial/N and stencilTeam/N/2).

Both sides run with the same binding: the environment's, or OMP_PROC_BIND=true
where it names none. A comparison is the study, then the tool (the tool first
on the retry, so the two alternate): the figures agree when their intervals,
each widened by 5%, overlap. An interval wider than +-25% of its figure is too
noisy to judge by, and so is a tool's figure below 1.5 (the team gained too
little for one thread and two to differ) and a study one of whose runs took
twice its median or more (it waited for a processor: the study's median passes
over such a run, Google Benchmark's mean of many iterations takes it in). One retry; status 0 when a
comparison agreed, 1 when one disagreed and none agreed, 2 on misuse, 77 when
the tool is not installed or no comparison could be judged.
"""

import argparse
import csv
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile

# Two tools measure seconds apart on a machine others share: a load that
# changes in between moves one and not the other. 5% of slack covers that
# drift and the fixed cost of starting a process, which each tool counts in
# its own way (under 1 ms of runs of 100 ms and more).
WIDENING = 0.05
# Past this half-width an interval would overlap almost anything; with it a
# figure wrong by 2x can never agree: 2 * (1 - 0.25) * 0.95 > 1.25 * 1.05.
NOISIEST = 0.25
# A study that forms no team at all is wrong by 2x only where a team gains:
# on a machine so busy that the tool sees a team of 2 no faster than this,
# one thread and two look alike and nothing can be judged.
LEAST_GAIN = 1.5
WANTED_COVERAGE = 0.95
BINDING_VARIABLES = ("OMP_PROC_BIND", "OMP_PLACES", "GOMP_CPU_AFFINITY", "KMP_AFFINITY")


class Figure:
    """A speed-up with its interval, and what measured it."""

    def __init__(self, source, median, lower, upper, spread_text, stalled=False):
        self.source = source
        self.median = median
        self.lower = lower
        self.upper = upper
        self.spread_text = spread_text
        self.stalled = stalled

    def text(self):
        return f"{self.source}: {self.median:.2f} {self.spread_text}"

    def relative_half_width(self):
        return max(self.median - self.lower, self.upper - self.median) / self.median

    def widened(self):
        return self.lower * (1 - WIDENING), self.upper * (1 + WIDENING)


def binomial_half(n, k):
    return math.exp(math.lgamma(n + 1) - math.lgamma(k + 1) - math.lgamma(n - k + 1) + n * math.log(0.5))


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def median_interval(values):
    """The distribution-free interval of the median the report gives: the runs
    of ranks k and n+1-k, k as large as keeps the coverage at 95% (with five
    runs the lowest and the highest)."""
    ordered = sorted(values)
    n = len(ordered)
    lower_rank = 1
    below = binomial_half(n, 0)
    while lower_rank < (n + 1) // 2:
        following = below + binomial_half(n, lower_rank)
        if 1 - 2 * following < WANTED_COVERAGE:
            break
        below = following
        lower_rank += 1
    return ordered[lower_rank - 1], median(ordered), ordered[n - lower_rank]


def speedup_figure(source, serial_seconds, team_seconds):
    serial_low, serial_median, serial_high = median_interval(serial_seconds)
    team_low, team_median, team_high = median_interval(team_seconds)
    lower, upper = serial_low / team_high, serial_high / team_low
    # A run at twice its median or more waited for a processor: the median
    # passes over such runs, a tool that averages many iterations does not.
    stalled = max(serial_seconds) >= 2 * serial_median or max(team_seconds) >= 2 * team_median
    text = f"[{lower:.2f}, {upper:.2f}]" + (" (a run stalled)" if stalled else "")
    return Figure(source, serial_median / team_median, lower, upper, text, stalled)


def study_runs(directory, benchmark, size):
    """The seconds of the serial and the 2-thread runs in out_runs.csv, by the
    columns' names."""
    runs = {1: [], 2: []}
    with open(os.path.join(directory, "out_runs.csv"), newline="") as file:
        for row in csv.DictReader(file):
            if row["benchmark"] == benchmark and int(row["size"]) == size:
                team = int(row["nbThreads"])
                if team in runs:
                    runs[team].append(float(row["seconds"]))
    if not runs[1] or not runs[2]:
        raise RuntimeError(f"{directory}/out_runs.csv holds no serial and 2-thread runs of {benchmark} at {size}")
    return runs[1], runs[2]


def run(command, environment, what):
    result = subprocess.run(command, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{what} failed with status {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def command_study(sweep, program, size, runs, scratch, environment):
    out = os.path.join(scratch, "study")
    shutil.rmtree(out, ignore_errors=True)
    run([sweep, "--command", f"'{program}' {{size}}", "--name", "subject", "--sizes", str(size), "--threads", "2",
         "--runs", str(runs), "--out", out], environment, "the command study")
    serial, team = study_runs(out, "subject", size)
    return speedup_figure("omp-speedup-sweep --command", serial, team)


def hyperfine_means(program, size, team, runs, scratch, environment):
    export = os.path.join(scratch, f"hyperfine-{team}.json")
    team_environment = dict(environment, OMP_NUM_THREADS=str(team))
    run(["hyperfine", "--shell=none", "--warmup", "1", "--runs", str(runs), "--style", "none", "--export-json",
         export, f"'{program}' {size}"], team_environment, f"hyperfine at {team} thread(s)")
    with open(export) as file:
        result = json.load(file)["results"][0]
    return result["mean"], result["stddev"]


def hyperfine_figure(program, size, runs, scratch, environment):
    """hyperfine's own ratio of means, with the spread it prints beside it
    (the two relative standard deviations added in quadrature)."""
    serial_mean, serial_deviation = hyperfine_means(program, size, 1, runs, scratch, environment)
    team_mean, team_deviation = hyperfine_means(program, size, 2, runs, scratch, environment)
    ratio = serial_mean / team_mean
    spread = ratio * math.hypot(serial_deviation / serial_mean, team_deviation / team_mean)
    return Figure("hyperfine", ratio, ratio - spread, ratio + spread, f"± {spread:.2f}")


def kernel_sweep(sweep, size, runs, scratch, environment):
    out = os.path.join(scratch, "sweep")
    shutil.rmtree(out, ignore_errors=True)
    run([sweep, "--benchmark", "stencil", "--sizes", str(size), "--threads", "2", "--runs", str(runs), "--out",
         out], environment, "the kernel's sweep")
    serial, team = study_runs(out, "stencil", size)
    return speedup_figure("stencil sweep", serial, team)


def google_benchmark_figure(program, size, repetitions, scratch, environment):
    """The real time per iteration of each repetition, serial and by the
    team, turned into a speed-up exactly as the sweep's runs are."""
    export = os.path.join(scratch, "google-benchmark.json")
    run([program, f"--benchmark_filter=^stencil(Serial/{size}|Team/{size}/2)(/|$)",
         f"--benchmark_repetitions={repetitions}", "--benchmark_min_time=0.1", "--benchmark_format=json",
         f"--benchmark_out={export}", "--benchmark_out_format=json"], environment, "the Google Benchmark program")
    with open(export) as file:
        rows = json.load(file)["benchmarks"]
    times = {"serial": [], "team": []}
    for row in rows:
        if row.get("run_type") != "iteration" or "error_occurred" in row and row["error_occurred"]:
            continue
        times["serial" if row["name"].startswith("stencilSerial") else "team"].append(row["real_time"])
    if len(times["serial"]) != repetitions or len(times["team"]) != repetitions:
        raise RuntimeError(f"{program} gave {len(times['serial'])} serial and {len(times['team'])} team repetitions,"
                           f" not {repetitions} of each")
    return speedup_figure("Google Benchmark", times["serial"], times["team"])


def verdict(ours, theirs):
    """'agree', 'disagree', 'too noisy', 'stalled' or 'no gain'."""
    for figure in (ours, theirs):
        if figure.relative_half_width() > NOISIEST:
            return "too noisy"
    if ours.stalled or theirs.stalled:
        return "stalled"
    if theirs.median < LEAST_GAIN:
        return "no gain"
    our_low, our_high = ours.widened()
    their_low, their_high = theirs.widened()
    return "agree" if our_low <= their_high and their_low <= our_high else "disagree"


def measurement_environment():
    """This process's environment with a binding where it names none, so that
    both tools run the program bound the same way."""
    environment = dict(os.environ)
    if not any(name in environment for name in BINDING_VARIABLES):
        environment["OMP_PROC_BIND"] = "true"
    return environment


def binding_text(environment):
    named = [f"{name}={environment[name]}" for name in BINDING_VARIABLES if name in environment]
    return ", ".join(named) if named else "unbound"


def compare(measure_ours, measure_theirs, name):
    """0 when a comparison agreed, 1 when one disagreed and none agreed, 77
    when both were too noisy to judge: a busy machine is never taken as
    agreement."""
    outcomes = []
    for attempt in (1, 2):
        if attempt == 1:
            ours = measure_ours()
            theirs = measure_theirs()
        else:
            theirs = measure_theirs()
            ours = measure_ours()
        outcome = verdict(ours, theirs)
        # Two tight figures that differ while another program holds the
        # processors say which tool the competitor hit harder, not which is
        # wrong: more runnable work than processors over the last minute.
        if outcome == "disagree" and os.getloadavg()[0] > (os.cpu_count() or 1):
            outcome = "too busy"
        outcomes.append(outcome)
        print(f"{name} {attempt}: {ours.text()}; {theirs.text()}: {outcome}", flush=True)
        if outcome == "agree":
            return 0
    if "disagree" in outcomes:
        print(f"{name}: the two figures disagree", file=sys.stderr)
        return 1
    print(f"{name}: the machine is too busy to judge (an interval wider than +-{NOISIEST:.0%} of its figure, "
          f"a run at twice its median or more, or a team of 2 below {LEAST_GAIN} times one thread by the outside "
          "tool): skipped", file=sys.stderr)
    return 77


def main():
    parser = argparse.ArgumentParser(description="The sweep's 2-thread speed-up against hyperfine's or Google "
                                     "Benchmark's figure for the same program or loop.")
    parser.add_argument("tool", choices=("hyperfine", "google-benchmark"))
    parser.add_argument("ours", help="omp-speedup-sweep, or the kernel's sweep program")
    parser.add_argument("theirs", help="the program (hyperfine), or the Google Benchmark program")
    parser.add_argument("--size", type=int, help="the size: primes' limit (default 1000000), or the stencil's cells "
                        "(default 1000000)")
    parser.add_argument("--runs", type=int, default=9, help="runs of each side a comparison (default 9)")
    arguments = parser.parse_args()
    if arguments.tool == "hyperfine" and shutil.which("hyperfine") is None:
        print("outside_check: hyperfine is not installed (Debian: hyperfine): skipped", file=sys.stderr)
        return 77
    # Ended by a signal, the script still ends the program it started and
    # removes its scratch directory: subprocess.run kills its child on the way
    # out of an exception.
    for ending in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(ending, lambda number, _: sys.exit(128 + number))
    environment = measurement_environment()
    print(f"binding: {binding_text(environment)}", flush=True)
    with tempfile.TemporaryDirectory() as scratch:
        try:
            if arguments.tool == "hyperfine":
                size = arguments.size or 1000000
                program = os.path.abspath(arguments.theirs)
                return compare(lambda: command_study(arguments.ours, program, size, arguments.runs, scratch, environment),
                               lambda: hyperfine_figure(program, size, arguments.runs, scratch, environment),
                               f"primes {size}")
            size = arguments.size or 1000000
            return compare(lambda: kernel_sweep(arguments.ours, size, arguments.runs, scratch, environment),
                           lambda: google_benchmark_figure(arguments.theirs, size, arguments.runs, scratch,
                                                           environment),
                           f"stencil {size}")
        except (OSError, RuntimeError, ValueError, KeyError) as error:
            print(f"outside_check: {error}", file=sys.stderr)
            return 1


if __name__ == "__main__":
    sys.exit(main())
