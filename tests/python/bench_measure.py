"""Prints the added cost of wqd.measure per average over `wqdtool measure`
(target: at most 1 ms): both measure the same settings on the simulated
instrument, once with AVERAGES averages and once with one, each REPEATS
times; the cost per average is the difference of the two (which takes away
what a run costs once: the link's opening, the interpreter, the files),
divided by AVERAGES - 1, each repeat's pair compared, in wall-clock time
and in CPU time (the process's every thread, the simulated instrument's
included, which makes the CPU figures vary by a millisecond or two from one
repeat to the next on a busy machine): the median and the range of the
repeats. wqd.measure hands each average to a progress callback, numpy
copies of its running mean and time axis included. The period is 1 s, the
shortest the form allows: the work of the user-interface thread overlaps
the instrument's pause, so that the wall figure shows only what would delay
the next average.

    PYTHONPATH=build/python python3 tests/python/bench_measure.py \\
        build/tools/wqdtool [AVERAGES [REPEATS]]
"""

import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import wqd

# A train far shorter than the period, so that the instrument's own work
# (which the simulated instrument does on the CPU) stays small beside what
# is compared.
SETTINGS = {"samples": 100, "separation_max": 1000, "period": 1}


def tool_run(wqdtool, settings, output, environment):
    """Wall and CPU seconds of one `wqdtool measure`."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run([wqdtool, "measure", "--device", "sim", "--settings", settings, "--quiet",
                    "-o", output], env=environment, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def module_run(settings):
    """Wall and CPU seconds of one wqd.measure in this process."""
    events = []
    start, start_cpu = time.perf_counter(), time.process_time()
    wqd.measure(device="sim", settings=settings, progress=events.append)
    return time.perf_counter() - start, time.process_time() - start_cpu


def slopes(runs, averages, figure):
    """Per repeat, the figure's cost of each average beyond the first."""
    return [(many[figure] - one[figure]) / (averages - 1)
            for many, one in zip(runs[averages], runs[1])]


def milliseconds(values):
    values = sorted(values)
    return (f"{statistics.median(values) * 1e3:.3f} ms "
            f"({values[0] * 1e3:.3f} to {values[-1] * 1e3:.3f})")


def main():
    wqdtool = sys.argv[1]
    averages = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    with tempfile.TemporaryDirectory() as folder:
        environment = dict(os.environ, XDG_CONFIG_HOME=folder)
        paths = {}
        for count in (averages, 1):
            paths[count] = os.path.join(folder, f"settings-{count}.wqd")
            wqd.measure(device="sim", averages=count, **SETTINGS).save(paths[count])
        output = os.path.join(folder, "out.wqd")
        tool = {averages: [], 1: []}
        module = {averages: [], 1: []}
        for _ in range(repeats):
            for count in (averages, 1):
                tool[count].append(tool_run(wqdtool, paths[count], output, environment))
                module[count].append(module_run(paths[count]))

    print(f"averages {averages} and 1, {repeats} repeats, period 1 s, "
          f"{SETTINGS['samples']} samples; per average, the median (smallest to largest)")
    for name, figure in (("wall", 0), ("cpu", 1)):
        tool_slopes = slopes(tool, averages, figure)
        module_slopes = slopes(module, averages, figure)
        print(f"{name}: wqdtool measure {milliseconds(tool_slopes)}, "
              f"wqd.measure {milliseconds(module_slopes)}")
        # Each repeat's pair, measured one after the other.
        print(f"added per average, {name}: "
              f"{milliseconds([m - t for m, t in zip(module_slopes, tool_slopes)])}"
              "  (target: at most 1 ms)")

if __name__ == "__main__":
    main()
