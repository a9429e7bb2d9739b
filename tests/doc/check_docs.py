#!/usr/bin/env python3
"""The manual pages and the bash completions against the programs.

Every option that `varno --help` lists, every command of `varno-kit --help`
and every option that `varno-kit help COMMAND` shows must be in the manual
page and in the completion; each page names the project's version and
renders without a warning from groff; the packages' changelog, when given,
opens with the version.

  check_docs.py VERSION VARNO VARNO_KIT DOC_DIR COMPLETIONS_DIR [CHANGELOG]
"""

import re
import shutil
import subprocess
import sys


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def options_of(text):
    """The options a usage text names: --long and -x."""
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*|-[A-Za-z])\b", text)) | (
        {"--"} if re.search(r"(?m)^\s+--\s", text) else set())


def roff(option):
    """How a page spells an option: each '-' as '\\-'."""
    return option.replace("-", "\\-")


def main(version, varno, kit, doc_dir, completions_dir, changelog=None):
    problems = []

    def page(name):
        with open(f"{doc_dir}/{name}", encoding="ascii") as f:
            return f.read()

    def completion(name):
        with open(f"{completions_dir}/{name}", encoding="ascii") as f:
            return f.read()

    def words_of(text):
        return set(re.findall(r"(?<![\w-])-[-\w]*", text))

    varno_page, kit_page = page("varno.1"), page("varno-kit.1")
    varno_words, kit_words = words_of(completion("varno")), words_of(completion("varno-kit"))

    options = options_of(run(varno, "--help"))
    if not {"--help", "-h", "--version", "-V", "--source", "--drive"} <= options:
        problems.append(f"varno --help lists too few options to check: {sorted(options)}")
    for option in sorted(options):
        if roff(option) not in varno_page:
            problems.append(f"varno.1 does not document {option}")
        if option not in varno_words:
            problems.append(f"the completion of varno does not offer {option}")

    usage = run(kit, "--help")
    commands = re.findall(r"(?m)^  varno-kit ([a-z]+)", usage)
    if len(commands) < 7:
        problems.append(f"varno-kit --help lists too few commands: {commands}")
    kit_completion = completion("varno-kit")
    for command in ["help"] + commands:
        if not re.search(rf"(?m)^\.B {command}\b", kit_page):
            problems.append(f"varno-kit.1 has no entry for {command}")
        if not re.search(rf"\b{command}\b", kit_completion):
            problems.append(f"the completion of varno-kit does not offer {command}")
    for command in commands:
        for option in sorted(options_of(run(kit, "help", command))):
            if roff(option) not in kit_page:
                problems.append(f"varno-kit.1 does not document {option} of {command}")
            if option not in kit_words:
                problems.append(f"the completion of varno-kit does not offer {option}")
    for option in ("-h", "--help", "-V", "--version"):
        if roff(option) not in kit_page or option not in kit_words:
            problems.append(f"varno-kit.1 or its completion lacks {option}")

    for name in ("varno.1", "varno-kit.1", "varno-response.5", "varno-script.5"):
        header = re.search(r'(?m)^\.TH \S+ \S+ \S+ "varno ([^"]+)"', page(name))
        if not header or header.group(1) != version:
            problems.append(f"{name} does not name version {version} in its .TH line")
        if shutil.which("groff"):
            rendered = subprocess.run(["groff", "-ww", "-man", "-z", f"{doc_dir}/{name}"],
                                      capture_output=True, text=True)
            if rendered.returncode != 0 or rendered.stderr:
                problems.append(f"groff warns about {name}:\n{rendered.stderr}")

    if changelog:
        with open(changelog, encoding="utf-8") as f:
            first = f.readline()
        if not first.startswith(f"varno ({version}) "):
            problems.append(f"{changelog} does not open with version {version}: {first.strip()}")

    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) not in (6, 7):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
