#!/usr/bin/env python3
"""Installing through the Qt front end on the offscreen platform against the
silent front end, in the same run (scripts/bench calls this).

  bench/gui/gui_bench.py BUILD_DIR [--size-mb 1024] [--rounds 3]

Runs BUILD_DIR/bench/gui/gui_install_bench, which makes the distribution,
times both kinds of installation and prints their best times and ratio; the
goal is a ratio of at most 1.25.
"""

import argparse
import os
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--size-mb", type=int, default=1024)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    program = os.path.join(args.build_dir, "bench", "gui", "gui_install_bench")
    if not os.access(program, os.X_OK):
        print("gui_bench: %s was not built (no Qt 6?)" % program, file=sys.stderr)
        return 0
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime,
                   QT_LOGGING_RULES="qt.qpa.*=false")
        return subprocess.call([program, "--size-mb", str(args.size_mb),
                                "--rounds", str(args.rounds)], env=env)


if __name__ == "__main__":
    sys.exit(main())
