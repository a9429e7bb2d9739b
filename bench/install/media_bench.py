#!/usr/bin/env python3
"""Silent installations from disk images against the same files in a
directory, measured in pairs.

  bench/install/media_bench.py BUILD_DIR [--rounds 9] [--iso-mb 100] [--scratch DIR]

Cases:
  - a full 1.44 MB floppy (40 files of 32 KiB, one of them compressed),
    made by varno-kit image, against its directory;
  - an ISO 9660 image with Rock Ridge and Joliet names (genisoimage) of
    ISO_MB MiB in 20 directories, against its directory.
Each round installs from the directory and from the image in turn, on a
warm page cache; the ratio is the image's time over the directory's in the
same round. Goal: <= 1.3x for both.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from install_common import SCRIPT_HEAD, paired, ratio_text, run_peak, warm


def varno_install(build, scratch, source):
    drive_c = os.path.join(scratch, "drive_c")
    shutil.rmtree(drive_c, ignore_errors=True)
    os.makedirs(drive_c)
    env = dict(os.environ, HOME=scratch + "/home", XDG_DATA_HOME=scratch + "/home/data",
               XDG_CONFIG_HOME=scratch + "/home/config")
    argv = [os.path.join(build, "src/shell/varno"), "install", "A:", "--drive", "A=" + source,
            "--drive", "C=" + drive_c, "--frontend", "silent"]
    seconds, code, err, _ = run_peak(argv, env)
    if code != 1:
        sys.exit("varno did not install from %s (exit %d):\n%s" % (source, code, err))
    return seconds


def pattern(seed, size):
    line = b"%06d birds counted at the feeder, %d of them finches\n"
    out = b"".join(line % (n, (n * seed) % 97) for n in range(size // 40 + 1))
    return out[:size]


def write_disk(root, directories, files_each, size, kit=None):
    """A disk of directories x files_each files of `size` bytes and its
    script; with `kit`, the first file is stored compressed."""
    os.makedirs(root)
    keys, lines = [], []
    for d in range(directories):
        sub = "D%02d" % d if directories > 1 else ""
        folder = os.path.join(root, sub)
        os.makedirs(folder, exist_ok=True)
        if sub:
            keys.append("%s,\\%s\n" % (sub, sub))
        for i in range(files_each):
            name = "F%03d.DAT" % i
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(pattern(d * files_each + i + 1, size))
            flags = "R"
            if kit and d == 0 and i == 0:
                packed = path[:-1] + "$"
                subprocess.run([kit, "compress", path, packed], check=True,
                               stdout=subprocess.DEVNULL)
                os.remove(path)
                flags = "RC"
            lines.append("0,%s,0%s,%s,%s,,,,%d\n" % (flags, sub, sub + "\\" if sub else "", name,
                                                    size // 1024))
    with open(os.path.join(root, "VEVEDA2.INF"), "w") as f:
        f.write(SCRIPT_HEAD + "".join(keys) + "[apps]\n" + "".join(lines))
    return root


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--iso-mb", type=int, default=100)
    ap.add_argument("--scratch", default=None)
    args = ap.parse_args()
    kit = os.path.join(args.build, "tools/kit/varno-kit")
    scratch = tempfile.mkdtemp(prefix="varno-media-bench-", dir=args.scratch)
    try:
        floppy_dir = write_disk(os.path.join(scratch, "floppy"), 1, 40, 32 << 10, kit)
        floppy = os.path.join(scratch, "disk1.img")
        subprocess.run([kit, "image", floppy_dir, floppy], check=True, stdout=subprocess.DEVNULL)
        cases = [("1.44 MB floppy image", floppy_dir, floppy)]

        if shutil.which("genisoimage"):
            each = max(1, (args.iso_mb << 20) // (20 * 10))
            iso_dir = write_disk(os.path.join(scratch, "cd"), 20, 10, each)
            iso = os.path.join(scratch, "cd.iso")
            subprocess.run(["genisoimage", "-quiet", "-input-charset", "utf-8", "-R", "-J",
                            "-V", "BENCH", "-o", iso, iso_dir], check=True)
            cases.append(("%d MiB ISO 9660 image" % args.iso_mb, iso_dir, iso))
        else:
            print("genisoimage is not installed: the ISO case is left out")

        for title, directory, image in cases:
            warm(directory)
            with open(image, "rb") as f:
                while f.read(1 << 20):
                    pass
            times = paired(args.rounds, {
                "directory": lambda: varno_install(args.build, scratch, directory),
                "image": lambda: varno_install(args.build, scratch, image)})
            print("%s: from the directory %.1f ms, from the image %.1f ms" % (
                title, 1000 * statistics.median(times["directory"]),
                1000 * statistics.median(times["image"])))
            print("  image / directory %s  (goal <= 1.3)" % ratio_text(times, "image", "directory"))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
