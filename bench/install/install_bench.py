#!/usr/bin/env python3
"""Silent installation against cp -r and varno-kit expand, with peak memory.

  bench/install/install_bench.py BUILD_DIR [--size-mb 1024] [--files 16]

Makes a distribution of plain files and one of compressed files (total
SIZE_MB of installed bytes each) in a scratch folder, then times, in the
same run:
  - cp -r of the plain tree, and a silent varno install of it;
  - varno-kit expand of every compressed file, and a silent varno install
    of the compressed distribution;
and reports each time, the ratios, and the peak resident size of varno.
The goals are a ratio of at most 1.2 and a peak below 16 MiB.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from install_common import SCRIPT_HEAD, run_peak


def make_plain(path, size):
    # Text-like bytes that the encoder packs well and that still vary.
    line_no = 0
    with open(path, "wb") as out:
        written = 0
        chunk = []
        while written < size:
            line = b"%08d tally %d birds counted at the window, %d cups of tea\n" % (
                line_no, line_no * 7 % 1000, line_no % 37)
            chunk.append(line)
            written += len(line)
            line_no += 1
            if len(chunk) >= 4096:
                out.write(b"".join(chunk))
                chunk = []
        out.write(b"".join(chunk))
        out.truncate(size)


def install(varno, disk, drive_c, scratch):
    shutil.rmtree(drive_c, ignore_errors=True)
    os.makedirs(drive_c)
    env = dict(os.environ, HOME=scratch + "/home", XDG_DATA_HOME=scratch + "/home/data",
               XDG_CONFIG_HOME=scratch + "/home/config")
    argv = [varno, "install", "A:", "--drive", "A=" + disk, "--drive", "C=" + drive_c,
            "--frontend", "silent"]
    seconds, code, err, peak = run_peak(argv, env)
    if code != 1:
        sys.exit("varno did not install (exit %d):\n%s" % (code, err))
    return seconds, peak


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--size-mb", type=int, default=1024)
    ap.add_argument("--files", type=int, default=16)
    ap.add_argument("--scratch", default=None)
    args = ap.parse_args()
    varno = os.path.join(args.build, "src/shell/varno")
    kit = os.path.join(args.build, "tools/kit/varno-kit")
    for tool in (varno, kit):
        if not os.access(tool, os.X_OK):
            sys.exit("not built: " + tool)

    scratch = tempfile.mkdtemp(prefix="varno-bench-", dir=args.scratch)
    try:
        plain_disk = os.path.join(scratch, "plain")
        packed_disk = os.path.join(scratch, "packed")
        os.makedirs(plain_disk)
        os.makedirs(packed_disk)
        size = args.size_mb * 1024 * 1024 // args.files
        plain_lines, packed_lines = [], []
        print("making %d files of %d MiB..." % (args.files, size >> 20), flush=True)
        # One file is made and compressed; the others are copies of it (the
        # encoder is the slow part of preparing, not what is measured).
        first = os.path.join(plain_disk, "FILE00.DAT")
        make_plain(first, size)
        subprocess.run([kit, "compress", "--binary", first,
                        os.path.join(packed_disk, "FILE00.DA$")],
                       check=True, stdout=subprocess.DEVNULL)
        for i in range(args.files):
            name = "FILE%02d.DAT" % i
            if i > 0:
                shutil.copyfile(first, os.path.join(plain_disk, name))
                shutil.copyfile(os.path.join(packed_disk, "FILE00.DA$"),
                                os.path.join(packed_disk, name[:-1] + "$"))
            plain_lines.append('0,R,0,,%s,,,,%d\n' % (name, min(size // 1024, 32767)))
            packed_lines.append('0,RC,0,,%s,,,,%d\n' % (name, min(size // 1024, 32767)))
        with open(os.path.join(plain_disk, "VEVEDA2.INF"), "w") as f:
            f.write(SCRIPT_HEAD + "[apps]\n" + "".join(plain_lines))
        with open(os.path.join(packed_disk, "VEVEDA2.INF"), "w") as f:
            f.write(SCRIPT_HEAD + "[apps]\n" + "".join(packed_lines))
        drive_c = os.path.join(scratch, "drive_c")

        # Warm the page cache so that every contender reads from memory.
        for disk in (plain_disk, packed_disk):
            for name in os.listdir(disk):
                with open(os.path.join(disk, name), "rb") as f:
                    while f.read(1 << 20):
                        pass

        target = os.path.join(scratch, "cp_copy")
        start = time.monotonic()
        subprocess.run(["cp", "-r", plain_disk, target], check=True)
        cp_seconds = time.monotonic() - start
        shutil.rmtree(target)
        plain_seconds, plain_peak = install(varno, plain_disk, drive_c, scratch)

        expand_dir = os.path.join(scratch, "expanded")
        os.makedirs(expand_dir)
        start = time.monotonic()
        expand_peak = 0
        for name in sorted(os.listdir(packed_disk)):
            if not name.endswith("$"):
                continue
            _, code, err, peak = run_peak(
                [kit, "expand", os.path.join(packed_disk, name),
                 os.path.join(expand_dir, name[:-1] + "T")], os.environ)
            if code != 0:
                sys.exit("varno-kit expand failed: " + err)
            expand_peak = max(expand_peak, peak)
        expand_seconds = time.monotonic() - start
        shutil.rmtree(expand_dir)
        packed_seconds, packed_peak = install(varno, packed_disk, drive_c, scratch)

        mib = args.size_mb
        print("plain files, %d MiB:      cp -r %.2f s, varno %.2f s, ratio %.2f (goal <= 1.2)"
              % (mib, cp_seconds, plain_seconds, plain_seconds / cp_seconds))
        print("compressed files, %d MiB: varno-kit expand %.2f s, varno %.2f s, ratio %.2f"
              " (goal <= 1.2)" % (mib, expand_seconds, packed_seconds,
                                  packed_seconds / expand_seconds))
        print("peak resident size of varno: %.1f MiB plain, %.1f MiB compressed (goal < 16 MiB);"
              " varno-kit expand %.1f MiB" % (plain_peak / 1024, packed_peak / 1024,
                                             expand_peak / 1024))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
