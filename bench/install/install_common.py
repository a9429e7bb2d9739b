"""What the installation benchmarks share: the head of their scripts,
the disks of many small files and of one large one, running a program while its peak resident size is sampled, and paired
rounds with their ratios."""

import os
import select
import statistics
import subprocess
import sys
import time

def script_head(product):
    """The [setup], [disks] and [directories] sections of a script for
    `product`, with drive C:'s BENCH directory."""
    return ("[setup]\nPACKAGENAME,\"%s 1.0\"\nCAPTIONNAME,%s\nAPPNAME,%s\n"
            "RELEASESTRING,1.0\nCOPYRIGHTSTR,\"(c) bench\"\n"
            "[disks]\n1,A:\\\\,\"Bench Disk\"\n[directories]\n0,C:\\\\BENCH\n"
            % (product, product, product))


SCRIPT_HEAD = script_head("Bench")


def find_tools(build):
    """The paths of varno and varno-kit in `build`; exits if one is missing."""
    tools = (os.path.join(build, "src/shell/varno"), os.path.join(build, "tools/kit/varno-kit"))
    for tool in tools:
        if not os.access(tool, os.X_OK):
            sys.exit("not built: " + tool)
    return tools


def small_disk(root, files, directories, product="Bench", prefix="F"):
    """A disk of `files` files of 4 KiB, spread over `directories`
    directories (1: all in the disk's root), in the page cache."""
    os.makedirs(root)
    keys, lines = [], []
    for i in range(files):
        sub = "" if directories == 1 else "D%02d" % (i % directories)
        os.makedirs(os.path.join(root, sub), exist_ok=True)
        name = "%s%04d.DAT" % (prefix, i)
        with open(os.path.join(root, sub, name), "wb") as f:
            f.write((b"%04d" % i) * 1024)
        code = "0" + sub if sub else "0"
        lines.append("0,R,%s,%s,%s,,,,4\n" % (code, sub + "\\" if sub else "", name))
    if directories > 1:
        keys = ["D%02d,\\D%02d\n" % (d, d) for d in range(directories)]
    with open(os.path.join(root, "VEVEDA2.INF"), "w") as f:
        f.write(script_head(product) + "".join(keys) + "[apps]\n" + "".join(lines))
    warm(root)
    return root


def big_disk(kit, root, size, compressed):
    """A disk of one text-like file of `size` bytes, plain or compressed
    with `kit`, in the page cache."""
    os.makedirs(root)
    plain = os.path.join(root, "BIG.DAT")
    with open(plain, "wb") as out:
        line = 0
        while out.tell() < size:
            out.write(b"".join(b"%08d tally %d birds at the window\n" % (n, n * 7 % 1000)
                               for n in range(line, line + 4096)))
            line += 4096
        out.truncate(size)
    flags = "R"
    if compressed:
        subprocess.run([kit, "compress", "--binary", plain, os.path.join(root, "BIG.DA$")],
                       check=True, stdout=subprocess.DEVNULL)
        os.remove(plain)
        flags = "RC"
    with open(os.path.join(root, "VEVEDA2.INF"), "w") as f:
        f.write(script_head("Bench") + "[apps]\n0,%s,0,,BIG.DAT,,,,%d\n"
                % (flags, min(size // 1024, 32767)))
    warm(root)
    return root


def run_peak(argv, env):
    """Runs argv and returns (seconds, exit code, stderr, peak resident KiB).

    The peak is the child's VmHWM, sampled while it runs: the resource usage
    that wait4 reports would also count this interpreter's memory, which a
    forked child carries until it executes the program. Between samples
    the wait is on the child's pidfd, so that its end is seen at once (a
    sleep between polls would add up to one interval to its time)."""
    target = os.path.realpath(argv[0])
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    pidfd = os.pidfd_open(proc.pid)
    peak = 0
    try:
        while True:
            try:
                if os.path.realpath("/proc/%d/exe" % proc.pid) == target:
                    with open("/proc/%d/status" % proc.pid) as f:
                        for line in f:
                            if line.startswith("VmHWM:"):
                                peak = max(peak, int(line.split()[1]))
            except OSError:
                pass
            if select.select([pidfd], [], [], 0.001)[0]:
                break
    finally:
        os.close(pidfd)
    seconds = time.monotonic() - start
    proc.wait()
    err = proc.stderr.read()
    return seconds, proc.returncode, err.decode(errors="replace"), peak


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
