"""What the installation benchmarks share: the head of their scripts,
running a program while its peak resident size is sampled, and paired
rounds with their ratios."""

import os
import statistics
import subprocess
import time

SCRIPT_HEAD = """[setup]
PACKAGENAME,"Bench 1.0"
CAPTIONNAME,Bench
APPNAME,Bench
RELEASESTRING,1.0
COPYRIGHTSTR,"(c) bench"
[disks]
1,A:\\\\,"Bench Disk"
[directories]
0,C:\\\\BENCH
"""


def run_peak(argv, env):
    """Runs argv and returns (seconds, exit code, stderr, peak resident KiB).

    The peak is the child's VmHWM, sampled while it runs: the resource usage
    that wait4 reports would also count this interpreter's memory, which a
    forked child carries until it executes the program."""
    target = os.path.realpath(argv[0])
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    peak = 0
    while proc.poll() is None:
        try:
            if os.path.realpath("/proc/%d/exe" % proc.pid) == target:
                with open("/proc/%d/status" % proc.pid) as f:
                    for line in f:
                        if line.startswith("VmHWM:"):
                            peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.001)
    err = proc.stderr.read()
    return time.monotonic() - start, proc.returncode, err.decode(errors="replace"), peak


def timed(argv, cwd=None):
    start = time.monotonic()
    subprocess.run(argv, check=True, cwd=cwd, stdout=subprocess.DEVNULL)
    return time.monotonic() - start


def warm(tree):
    for folder, _, names in os.walk(tree):
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                while f.read(1 << 20):
                    pass


def paired(rounds, contenders):
    """Runs every contender once a round; returns {name: [seconds...]}."""
    times = {name: [] for name in contenders}
    for _ in range(rounds):
        for name, run in contenders.items():
            times[name].append(run())
    return times


def ratio_text(times, ours, theirs):
    ratios = sorted(a / b for a, b in zip(times[ours], times[theirs]))
    return "%.2fx (rounds %.2f to %.2f)" % (statistics.median(ratios), ratios[0], ratios[-1])
