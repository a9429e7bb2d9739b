#!/usr/bin/env python3
"""Silent installations of many small files and of single large ones,
against the tools that do the same copy, measured in pairs.

  bench/install/files_bench.py BUILD_DIR [--rounds 7] [--big-mb 1024] [--scratch DIR]

Each contender runs once per round, in turn, on a warm page cache, and each
ratio is varno's time over the other's in the same round; the median and
the spread of the rounds are reported. Cases:
  - 801 files of 4 KiB in one directory, and spread over 20 directories:
    varno against cp -r and tar -x, and against cp -r followed by sync
    (varno puts what it wrote on stable storage before it reports success);
  - the cost per file as the one directory grows (200, 400, 801 files);
  - one large compressed file against varno-kit expand;
  - one large plain file against cp -r.
With strace installed, it also counts varno's system calls per installed
file. Goals: small files <= 1.5x cp -r in both layouts (also with sync),
a flat cost per file, compressed <= 1.0x varno-kit expand, plain <= 1.1x
cp -r, peak resident size < 16 MiB.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

from install_common import big_disk, find_tools, paired, ratio_text, run_peak, small_disk, timed, warm


class Bench:
    def __init__(self, build, scratch):
        self.varno, self.kit = find_tools(build)
        self.scratch = scratch
        self.drive_c = os.path.join(scratch, "drive_c")
        self.env = dict(os.environ, HOME=scratch + "/home",
                        XDG_DATA_HOME=scratch + "/home/data",
                        XDG_CONFIG_HOME=scratch + "/home/config")

    def varno_argv(self, disk):
        return [self.varno, "install", "A:", "--drive", "A=" + disk, "--drive",
                "C=" + self.drive_c, "--frontend", "silent"]

    def fresh_drive_c(self):
        shutil.rmtree(self.drive_c, ignore_errors=True)
        os.makedirs(self.drive_c)

    def install(self, disk):
        """Seconds and peak resident KiB of one silent installation."""
        self.fresh_drive_c()
        seconds, code, err, peak = run_peak(self.varno_argv(disk), self.env)
        if code != 1:
            sys.exit("varno did not install (exit %d):\n%s" % (code, err))
        return seconds, peak

    def syscalls_per_file(self, disk, files):
        if shutil.which("strace") is None:
            return None
        self.fresh_drive_c()
        log = os.path.join(self.scratch, "strace.txt")
        subprocess.run(["strace", "-f", "-c", "-o", log] + self.varno_argv(disk),
                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(log) as f:
            text = f.read()
        total = re.search(r"\s(\d+)\s+(?:\d+\s+)?total\s*$", text, re.M)
        return int(total.group(1)) / files if total else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--big-mb", type=int, default=1024)
    ap.add_argument("--scratch", default=None)
    args = ap.parse_args()
    scratch = tempfile.mkdtemp(prefix="varno-files-bench-", dir=args.scratch)
    bench = Bench(args.build, scratch)
    peaks = []
    try:
        for directories in (1, 20):
            disk = small_disk(os.path.join(scratch, "small%d" % directories), 801, directories)
            tarball = os.path.join(scratch, "small%d.tar" % directories)
            subprocess.run(["tar", "-cf", tarball, "-C", disk, "."], check=True)
            target = os.path.join(scratch, "copy")

            def cp(sync=False):
                shutil.rmtree(target, ignore_errors=True)
                seconds = timed(["cp", "-r", disk, target])
                if sync:
                    seconds += timed(["sync"])
                return seconds

            def untar():
                shutil.rmtree(target, ignore_errors=True)
                os.makedirs(target)
                return timed(["tar", "-xf", tarball], cwd=target)

            def ours():
                seconds, peak = bench.install(disk)
                peaks.append(peak)
                return seconds

            times = paired(args.rounds, {"varno": ours, "cp": cp, "tar": untar,
                                          "cp+sync": lambda: cp(True)})
            layout = "one directory" if directories == 1 else "20 directories"
            print("801 files of 4 KiB, %s: varno %.1f ms, cp -r %.1f ms, tar -x %.1f ms, "
                  "cp -r + sync %.1f ms" % (layout, *(1000 * statistics.median(times[n])
                                                     for n in ("varno", "cp", "tar", "cp+sync"))))
            print("  varno / cp -r        %s  (goal <= 1.5)" % ratio_text(times, "varno", "cp"))
            print("  varno / tar -x       %s" % ratio_text(times, "varno", "tar"))
            print("  varno / cp -r + sync %s  (goal <= 1.5)" % ratio_text(times, "varno", "cp+sync"))
            calls = bench.syscalls_per_file(disk, 801)
            if calls is not None:
                print("  system calls per installed file: %.1f (goal <= 20)" % calls)
            shutil.rmtree(target, ignore_errors=True)

        costs = []
        for files in (200, 400, 801):
            disk = small_disk(os.path.join(scratch, "grow%d" % files), files, 1)
            seconds = statistics.median(bench.install(disk)[0] for _ in range(args.rounds))
            costs.append("%d files: %.0f us a file" % (files, 1e6 * seconds / files))
        print("cost per file in one directory (flat is the goal): " + ", ".join(costs))

        size = args.big_mb << 20
        packed = big_disk(bench.kit, os.path.join(scratch, "packed"), size, True)
        plain = big_disk(bench.kit, os.path.join(scratch, "plain"), size, False)
        warm(packed)
        warm(plain)
        out = os.path.join(scratch, "expanded.dat")

        def expand():
            if os.path.exists(out):
                os.remove(out)
            return timed([bench.kit, "expand", os.path.join(packed, "BIG.DA$"), out])

        def install(disk):
            seconds, peak = bench.install(disk)
            peaks.append(peak)
            return seconds

        times = paired(max(3, args.rounds // 2), {"varno": lambda: install(packed),
                                                  "expand": expand})
        print("one compressed file of %d MiB: varno / varno-kit expand %s  (goal <= 1.0)"
              % (args.big_mb, ratio_text(times, "varno", "expand")))
        os.remove(out)
        target = os.path.join(scratch, "copy")

        def cp_big():
            shutil.rmtree(target, ignore_errors=True)
            return timed(["cp", "-r", plain, target])

        times = paired(max(3, args.rounds // 2), {"varno": lambda: install(plain), "cp": cp_big})
        print("one plain file of %d MiB: varno / cp -r %s  (goal <= 1.1)"
              % (args.big_mb, ratio_text(times, "varno", "cp")))
        print("peak resident size of varno: %.1f MiB (goal < 16 MiB)" % (max(peaks) / 1024))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
