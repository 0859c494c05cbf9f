"""Prints the added cost of wqd.measure per average over `wqdtool measure`
(target: at most 1 ms): both measure the same settings on the simulated
instrument, once with AVERAGES averages and once with one, each REPEATS
times; the cost per average is the difference of the two (which takes away
what a run costs once: the link's opening, the interpreter, the files),
divided by AVERAGES - 1, as the median of the repeats, in wall-clock time
and in CPU time (the process's every thread). wqd.measure hands each
average to a progress callback, numpy copies of its running mean and time
axis included. The period is 1 s, the shortest the form allows: the work of
the user-interface thread overlaps the instrument's pause, so that the wall
figure shows only what would delay the next average.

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


def per_average(runs_many, runs_one, averages):
    """The median over the repeats of (many - one) / (averages - 1), wall and CPU."""
    return [statistics.median((many[i] - one[i]) / (averages - 1)
                              for many, one in zip(runs_many, runs_one)) for i in (0, 1)]


def main():
    wqdtool = sys.argv[1]
    averages = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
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

    tool_wall, tool_cpu = per_average(tool[averages], tool[1], averages)
    module_wall, module_cpu = per_average(module[averages], module[1], averages)
    print(f"averages {averages} and 1, {repeats} repeats, period 1 s, "
          f"{SETTINGS['samples']} samples")
    print(f"wqdtool measure per average: wall {tool_wall * 1e3:.2f} ms, cpu {tool_cpu * 1e3:.3f} ms")
    print(f"wqd.measure per average:     wall {module_wall * 1e3:.2f} ms, "
          f"cpu {module_cpu * 1e3:.3f} ms")
    print(f"added per average: wall {(module_wall - tool_wall) * 1e3:.2f} ms, "
          f"cpu {(module_cpu - tool_cpu) * 1e3:.3f} ms  (target: at most 1 ms)")


if __name__ == "__main__":
    main()
