#!/usr/bin/env python3
"""Whole installations, uninstallations and listings against the tools
that do the same work, paired round by round, on a memory file system and
on a disk one.

  bench/install/peer_bench.py BUILD_DIR [--rounds 7] [--big-mb 1024]
      [--tmpfs /dev/shm] [--disk /tmp] [--products 125] [--only CASE,...]

Each round runs every contender of a case once, in turn, on a warm page
cache; each ratio is varno's time over its peer's in the same round, and
the median with the lowest and highest round is printed. On the disk file
system the peer is followed by `sync -f` on what it wrote, since varno puts
what it installed on stable storage before it reports success (and
varno-kit expand syncs its output itself). On a shared machine, pin it:
`taskset -c 8-11 bench/install/peer_bench.py build/bench`.

Cases (--only picks some):
  big       one plain file of BIG_MB against cp, and one compressed file
            against varno-kit expand
  small     801 files of 4 KiB, in one directory and in twenty, against
            cp -r
  grow      PRODUCTS products of 801 files each into one directory: the
            time of the first and of the last (goal: within 1.3x)
  uninstall --uninstall of 801 files against rm -rf of them (with the
            processors given and the threads varno reads ahead on)
  list      --list with 1,000 records against --list with one
Peak resident size of varno is reported over all the installations.
"""

import argparse
import contextlib
import os
import shutil
import statistics
import sys
import tempfile

from install_common import big_disk, find_tools, paired, run_peak, small_disk, timed, warm


def spread(values):
    values = sorted(values)
    return "%.2f (%.2f to %.2f)" % (statistics.median(values), values[0], values[-1])


def ms(values):
    return "%.1f ms" % (1000 * statistics.median(values))


class Varno:
    """One varno with its own drive C: and state folders under `place`."""

    def __init__(self, build, place):
        self.varno, self.kit = find_tools(build)
        self.place = place
        self.drive_c = os.path.join(place, "drive_c")
        home = os.path.join(place, "home")
        self.records = os.path.join(home, "state/varno/installed")
        self.env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/data",
                        XDG_CONFIG_HOME=home + "/config", XDG_STATE_HOME=home + "/state")
        self.peak = 0

    def fresh(self):
        for folder in (self.drive_c, os.path.join(self.place, "home")):
            shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(self.drive_c)

    def install(self, disk, fresh=True):
        if fresh:
            self.fresh()
        argv = [self.varno, "install", "A:", "--drive", "A=" + disk, "--drive",
                "C=" + self.drive_c, "--frontend", "silent"]
        seconds, code, err, peak = run_peak(argv, self.env)
        if code != 1:
            sys.exit("varno did not install (exit %d):\n%s" % (code, err))
        self.peak = max(self.peak, peak)
        return seconds

    def command(self, *args, expect=0):
        argv = [self.varno, "--frontend", "silent"] + list(args)
        seconds, code, err, _ = run_peak(argv, self.env)
        if code != expect:
            sys.exit("varno %s: exit %d\n%s" % (" ".join(args), code, err))
        return seconds


def small_source(sources, directories):
    """The disk of 801 small files in `directories` directories that the
    cases share, made the first time it is asked for."""
    disk = os.path.join(sources, "small%d" % directories)
    if not os.path.exists(disk):
        small_disk(disk, 801, directories)
    return disk


def copy_tree(source, target, synced):
    shutil.rmtree(target, ignore_errors=True)
    seconds = timed(["cp", "-r", source, target])
    if synced:
        seconds += timed(["sync", "-f", target])
    return seconds


@contextlib.contextmanager
def scratch_varno(build, where):
    """A Varno in a new folder under `where`, removed afterwards."""
    place = tempfile.mkdtemp(prefix="varno-peer-", dir=where)
    try:
        yield Varno(build, place)
    finally:
        shutil.rmtree(place, ignore_errors=True)


def places(args):
    return [("tmpfs", args.tmpfs, False), ("disk", args.disk, True)]


def case_big(args, build, sources):
    size = args.big_mb << 20
    rounds = max(3, args.rounds // 2)
    for label, where, synced in places(args):
        with scratch_varno(build, where) as v:
            plain = os.path.join(sources, "plain")
            packed = os.path.join(sources, "packed")
            if not os.path.exists(plain):
                big_disk(v.kit, plain, size, False)
                big_disk(v.kit, packed, size, True)
            warm(plain)
            warm(packed)
            target = os.path.join(v.place, "copy")
            out = os.path.join(v.place, "expanded.dat")

            def expand():
                if os.path.exists(out):
                    os.remove(out)
                return timed([v.kit, "expand", os.path.join(packed, "BIG.DA$"), out])

            times = paired(rounds, {"varno": lambda: v.install(plain),
                                    "cp": lambda: copy_tree(plain, target, synced)})
            print("%d MiB plain, %s: varno %s, cp%s %s, ratio %s (goal <= 1.1)"
                  % (args.big_mb, label, ms(times["varno"]), " + sync -f" if synced else "",
                     ms(times["cp"]), spread(a / b for a, b in zip(times["varno"], times["cp"]))),
                  flush=True)
            shutil.rmtree(target, ignore_errors=True)
            times = paired(rounds, {"varno": lambda: v.install(packed), "expand": expand})
            print("%d MiB compressed, %s: varno %s, varno-kit expand %s, ratio %s (goal <= 1.0)"
                  % (args.big_mb, label, ms(times["varno"]), ms(times["expand"]),
                     spread(a / b for a, b in zip(times["varno"], times["expand"]))), flush=True)
            print("  peak resident size of varno: %.1f MiB" % (v.peak / 1024))


def case_small(args, build, sources):
    for directories in (1, 20):
        disk = small_source(sources, directories)
        for label, where, synced in places(args):
            with scratch_varno(build, where) as v:
                target = os.path.join(v.place, "copy")
                times = paired(args.rounds, {"varno": lambda: v.install(disk),
                                             "cp": lambda: copy_tree(disk, target, synced)})
                print("801 x 4 KiB, %s, %s: varno %s, cp -r%s %s, ratio %s (goal <= %s)"
                      % ("one directory" if directories == 1 else "20 directories", label,
                         ms(times["varno"]), " + sync -f" if synced else "", ms(times["cp"]),
                         spread(a / b for a, b in zip(times["varno"], times["cp"])),
                         "1.3" if synced else "1.5"), flush=True)


def case_grow(args, build, sources):
    with scratch_varno(build, args.tmpfs) as v:
        v.fresh()
        disks = []
        for p in range(args.products):
            disk = os.path.join(v.place, "disk%03d" % p)
            small_disk(disk, 801, 1, product="Bench%03d" % p, prefix="%c%c" % (
                chr(ord("A") + p // 26 % 26), chr(ord("A") + p % 26)))
            disks.append(disk)
        times = [v.install(disk, fresh=False) for disk in disks]
        files = len(os.listdir(v.drive_c + "/BENCH"))
        first, last = times[:5], times[-5:]
        print("%d products of 801 files into one directory (%d files), tmpfs: first %s "
              "(%.0f us a file), last %s (%.0f us a file), last / first %.2f (goal <= 1.3)"
              % (args.products, files, ms(first), 1e6 * statistics.median(first) / 801,
                 ms(last), 1e6 * statistics.median(last) / 801,
                 statistics.median(last) / statistics.median(first)), flush=True)


def case_uninstall(args, build, sources):
    disk = small_source(sources, 1)
    with scratch_varno(build, args.tmpfs) as v:

        def uninstall():
            v.install(disk)
            return v.command("--uninstall", "Bench", "--yes")

        def remove():
            v.install(disk)
            return timed(["rm", "-rf", os.path.join(v.drive_c, "BENCH")])

        times = paired(args.rounds, {"varno": uninstall, "rm": remove})
        # varno reads the files ahead on one thread fewer than the
        # processors it may run on, at most 4 (0: on its own thread).
        processors = len(os.sched_getaffinity(0))
        threads = max(0, min(4, processors - 1))
        print("--uninstall of 801 files, tmpfs, %d processors (%d reading ahead): varno %s, "
              "rm -rf %s, ratio %s (goal <= 1.5)"
              % (processors, threads, ms(times["varno"]), ms(times["rm"]),
                 spread(a / b for a, b in zip(times["varno"], times["rm"]))), flush=True)


def case_list(args, build, sources):
    disk = small_source(sources, 1)
    with scratch_varno(build, args.tmpfs) as v:
        v.install(disk)
        one = [v.command("--list") for _ in range(args.rounds)]
        # 999 more records of 801 files: copies of the first under other
        # product names (what --list reads of them is the same work).
        names = [n for n in os.listdir(v.records) if n.endswith(".record")]
        with open(os.path.join(v.records, names[0])) as f:
            text = f.read()
        for i in range(1, 1000):
            product = "Bench%04d" % i
            with open(os.path.join(v.records, "%s-%04d.record" % (product, i)), "w") as f:
                f.write(text.replace('"Bench 1.0"', '"%s 1.0"' % product)
                        .replace('"name": "Bench"', '"name": "%s"' % product))
        many = [v.command("--list") for _ in range(args.rounds)]
        print("--list, tmpfs: 1 record %s, 1,000 records of 801 files %s (goal <= 20 ms)"
              % (ms(one), ms(many)), flush=True)


CASES = {"big": case_big, "small": case_small, "grow": case_grow,
         "uninstall": case_uninstall, "list": case_list}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--big-mb", type=int, default=1024)
    ap.add_argument("--products", type=int, default=125)
    ap.add_argument("--tmpfs", default="/dev/shm")
    ap.add_argument("--disk", default="/tmp")
    ap.add_argument("--only", default=",".join(CASES))
    args = ap.parse_args()
    sources = tempfile.mkdtemp(prefix="varno-peer-sources-", dir=args.tmpfs)
    try:
        for name in args.only.split(","):
            CASES[name](args, args.build, sources)
    finally:
        shutil.rmtree(sources, ignore_errors=True)


if __name__ == "__main__":
    main()
