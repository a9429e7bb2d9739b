#!/usr/bin/env python3
"""The manual pages, the bash completions and the README against the programs.

The options each program accepts are found by asking it: every option-like
word in a string of its command-line code, and every one the documents name,
is given to the program, and those it does not call unknown are its options.
Each must then be documented in --help (of varno; of each varno-kit
command), in the manual page, in the README's usage lines and in the
completion, and none of these may name one the program refuses. The exit
statuses must say the same in --help, varno(1) and the README. Each page
names the project's version and renders without a warning from groff and
man; the packages' changelog, when given, opens with the version.

  check_docs.py VERSION VARNO VARNO_KIT SOURCE_DIR [CHANGELOG]
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

OPTION = r"(?<![\w\\-])(--[a-z][a-z-]*[a-z]|-[A-Za-z])(?![\w-])"
# Every program and every varno-kit command takes these (the kit's through
# its own main); "--" ends the options.
COMMON = {"-h", "--help", "-V", "--version", "--"}


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def options_of(text):
    """The options a plain text names: --long and -x, and "--" standing alone."""
    found = set(re.findall(OPTION, text))
    if re.search(r"(?<![\w-])--(?=[\s'`.,;)]|$)", text, re.M):
        found.add("--")
    return found


def unroff(text):
    """The plain words of man(7) source: escapes, fonts and .EX blocks gone."""
    text = re.sub(r"(?ms)^\.EX$.*?^\.EE$", "", text)
    text = re.sub(r"(?m)^\.\\\".*$", "", text)
    text = re.sub(r"\\f[BIRP]", "", text).replace("\\-", "-").replace("\\e", "\\")
    return re.sub(r'(?m)^\.[A-Z]+ ?', "", text).replace('"', " ")


def section(text, start, end=r"^\.SH "):
    """The lines from the one matching `start` to the next one matching `end`."""
    m = re.search(start, text, re.M)
    if not m:
        return ""
    rest = text[m.end():]
    stop = re.search(end, rest, re.M)
    return rest[:stop.start()] if stop else rest


def literals(paths):
    """The option-like words in the string literals of source files."""
    words = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for literal in re.findall(r'"((?:[^"\\\n]|\\.)*)"', f.read()):
                words |= set(re.findall(OPTION, literal))
                if literal == "--":
                    words.add("--")
    return words


class Prober:
    """Asks a program which options it knows, in a scratch home with no
    display and no terminal, so that an option that starts a run finds no
    script and nothing of the user's."""

    def __init__(self, scratch):
        self.cwd = os.path.join(scratch, "cwd")
        os.makedirs(self.cwd)
        home = os.path.join(scratch, "home")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                    "XDG_DATA_HOME": f"{home}/data", "XDG_STATE_HOME": f"{home}/state",
                    "XDG_CONFIG_HOME": f"{home}/config", "LC_ALL": "C.UTF-8"}

    def refuses(self, args, option):
        r = subprocess.run(args, cwd=self.cwd, env=self.env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=60)
        return r.returncode == 2 and f"unknown option '{option}'" in r.stderr

    def accepted(self, program, candidates):
        return {o for o in candidates if o == "--" or not self.refuses(program + [o], o)}


def compare(problems, where, documented, accepted, listed=None):
    """Every documented option accepted; every accepted one in `listed` (the
    part of the document that lists options; all of it when not given)."""
    for option in sorted(documented - accepted):
        problems.append(f"{where} names {option}, which is no option of it")
    for option in sorted(accepted - (documented if listed is None else listed)):
        problems.append(f"{where} does not list {option}")


# What each status means, in words that --help, varno(1) and the README must
# all use in their passage on it: (passage, status, words).
STATUS_WORDS = [
    ("installation", "1", ["completed"]),
    ("installation", "0", ["not", "window system"]),
    ("installation", "2", ["usage error", "--destination", "--components"]),
    ("uninstall", "0", ["everything was removed"]),
    ("uninstall", "1", ["kept", "refused", "answer was no", "not installed", "drive folder",
                        "another run holds"]),
    ("uninstall", "2", ["usage error", "several installations"]),
]


def status_passages(help_text, page_text, readme):
    """Per document, the passages that give the statuses of an installation
    and of --uninstall, as plain text."""
    page = unroff(page_text)
    return {
        "varno --help": {
            "installation": section(help_text, r"^Exit status:$", r"^With --uninstall"),
            "uninstall": section(help_text, r"^With --uninstall:", r"With\s+--list"),
        },
        "varno.1": {
            "installation": section(page, r"^EXIT STATUS$", r"^SIGINT"),
            "uninstall": section(page, r"^Exit status of\n--uninstall", r"^Of\n"),
        },
        "README": {
            "installation": section(readme, r"^- \*\*Exit status\*\* of an installation",
                                    r"^  The installer of old"),
            "uninstall": section(readme, r"^- Exit status of `--uninstall`", r"^- "),
        },
    }


def check_statuses(problems, passages):
    for document, parts in passages.items():
        for part, text in parts.items():
            flat = re.sub(r"\s+", " ", text)
            if not flat.strip():
                problems.append(f"{document} has no passage on the statuses of {part}")
                continue
            numbers = [n for n in re.findall(r"(?<![\w.-])([012])(?![\w.%])", flat)]
            for passage, status, words in STATUS_WORDS:
                if passage != part:
                    continue
                if status not in numbers:
                    problems.append(f"{document} does not give status {status} of {part}")
                for word in words:
                    if word not in flat:
                        problems.append(f"{document} does not say '{word}' of status {status} "
                                        f"of {part}")


def completion_words(text, marker):
    """The words of the completion's `compgen -W` lists that hold `marker`."""
    words = set()
    for listed in re.findall(r"compgen -W ['\"]([^'\"]*)['\"]", text):
        if marker in listed.split():
            words |= {w for w in listed.split() if w.startswith("-")}
    return words


def prev_cases(text):
    """The options whose value the completion completes (the `case $prev` arms)."""
    arms = section(text, r"case \$prev in", r"^\s+esac")
    return {w for pattern in re.findall(r"(?m)^\s+([-\w |]+)\)", arms)
            for w in pattern.replace("|", " ").split()}


def main(version, varno, kit, source_dir, changelog=None):
    problems = []
    doc_dir, completions_dir = f"{source_dir}/doc", f"{source_dir}/completions/bash"

    def read(path):
        with open(path, encoding="utf-8") as f:
            return f.read()

    varno_page, kit_page = read(f"{doc_dir}/varno.1"), read(f"{doc_dir}/varno-kit.1")
    varno_completion = read(f"{completions_dir}/varno")
    kit_completion = read(f"{completions_dir}/varno-kit")
    readme = read(f"{source_dir}/README.md")
    varno_help = run(varno, "--help")
    kit_help = run(kit, "--help")
    commands = re.findall(r"(?m)^  varno-kit ([a-z]+)", kit_help)
    if len(commands) < 7:
        problems.append(f"varno-kit --help lists too few commands: {commands}")
    command_help = {c: run(kit, "help", c) for c in commands}

    with tempfile.TemporaryDirectory() as scratch:
        prober = Prober(scratch)
        # varno.
        page_options = unroff(section(varno_page, r"^\.SH OPTIONS$"))
        entries = set()
        for heading in re.findall(r"(?m)^\.TP\n(.*)$", section(varno_page, r"^\.SH OPTIONS$")):
            entries |= options_of(unroff(heading))
        # The README's usage lines, and the options its text on varno
        # names: code that begins with one.
        readme_usage = section(readme, r"^## Using varno$", r"^## ")
        readme_named = " ".join(re.findall(r"`(-[^`]*)`", readme_usage))
        readme_synopsis = section(readme, r"^## Using varno$", r"^- ")
        candidates = (literals([f"{source_dir}/src/shell/command_line.cc"]) |
                      options_of(varno_help) | options_of(unroff(varno_page)) |
                      completion_words(varno_completion, "--help") |
                      prev_cases(varno_completion) | options_of(readme_synopsis + readme_named))
        accepted = prober.accepted([varno], candidates)
        if not {"--help", "-V", "--source", "--drive", "--list"} <= accepted:
            problems.append(f"varno accepts too few options to check: {sorted(accepted)}")
        if not prober.refuses([varno, "--no-such-option"], "--no-such-option"):
            problems.append("varno does not refuse an unknown option")
        compare(problems, "varno --help", options_of(varno_help), accepted)
        compare(problems, "varno.1", options_of(unroff(varno_page)), accepted, entries)
        compare(problems, "the OPTIONS of varno.1", options_of(page_options), accepted, entries)
        compare(problems, "the completion of varno",
                completion_words(varno_completion, "--help") | prev_cases(varno_completion),
                accepted, completion_words(varno_completion, "--help"))
        compare(problems, "the README on varno", options_of(readme_synopsis + readme_named), accepted,
                options_of(readme_synopsis) | ({"--"} if "`--` ends the options" in readme_usage
                                               else set()))

        # varno-kit, command by command.
        kit_sources = glob.glob(f"{source_dir}/tools/kit/*.cc")
        commands_section = section(kit_page, r"^\.SH COMMANDS$")
        page_entries = dict(re.findall(r"(?ms)^\.TP\n\.B ([a-z]+)\b(.*?)(?=^\.TP\n\.B [a-z]+\b|\Z)",
                                       commands_section))
        readme_kit = section(readme, r"^## varno-kit$", r"^- ")
        arms = {}
        for names, listed in re.findall(r"(?m)^\s+([a-z |]+)\) options='([^']*)'", kit_completion):
            for name in names.replace("|", " ").split():
                arms[name] = set(listed.split())
        kit_candidates = literals(kit_sources) | options_of(kit_help) | options_of(unroff(kit_page))
        for text in command_help.values():
            kit_candidates |= options_of(text)
        for listed in arms.values():
            kit_candidates |= listed
        all_kit = set(COMMON)
        for command in commands:
            own = prober.accepted([kit, command], kit_candidates) - COMMON
            all_kit |= own
            if not prober.refuses([kit, command, "--no-such-option"], "--no-such-option"):
                problems.append(f"varno-kit {command} does not refuse an unknown option")
            compare(problems, f"varno-kit help {command}", options_of(command_help[command]) - COMMON,
                    own)
            if command not in page_entries:
                problems.append(f"varno-kit.1 has no entry for {command}")
            else:
                compare(problems, f"the entry of {command} in varno-kit.1",
                        options_of(unroff(page_entries[command].split("\n", 1)[0])) - COMMON, own,
                        options_of(unroff(page_entries[command])))
            if command not in arms:
                problems.append(f"the completion of varno-kit offers no options for {command}")
            else:
                compare(problems, f"the completion of varno-kit {command}", arms[command], own)
            usage_lines = "\n".join(re.findall(rf"(?m)^    varno-kit {command} .*$", readme_kit))
            if not usage_lines:
                problems.append(f"the README's usage of varno-kit lacks {command}")
            compare(problems, f"the README's usage of varno-kit {command}",
                    options_of(usage_lines) - COMMON, own)
        compare(problems, "varno-kit.1", options_of(unroff(kit_page)), all_kit)
        compare(problems, "the completion of varno-kit", prev_cases(kit_completion), all_kit,
                all_kit)
        # The file formats' pages name options of both programs, and those
        # of a product's own programs (TALLY.EXE --welcome), which are not
        # ours.
        for name in ("varno-response.5", "varno-script.5"):
            ours = "\n".join(line for line in read(f"{doc_dir}/{name}").splitlines()
                             if ".exe" not in line.lower())
            compare(problems, name, options_of(unroff(ours)), accepted | all_kit,
                    accepted | all_kit)
        for option in sorted(COMMON - {"--"}):
            if option not in options_of(unroff(kit_page)) or option not in kit_completion.split():
                problems.append(f"varno-kit.1 or its completion lacks {option}")
        for command in ["help"] + commands:
            if not re.search(rf"(?m)^\.B {command}\b", kit_page):
                problems.append(f"varno-kit.1 has no entry for {command}")
            if not re.search(rf"\b{command}\b", kit_completion):
                problems.append(f"the completion of varno-kit does not offer {command}")

    check_statuses(problems, status_passages(varno_help, varno_page, readme))

    for name in ("varno.1", "varno-kit.1", "varno-response.5", "varno-script.5"):
        header = re.search(r'(?m)^\.TH \S+ \S+ \S+ "varno ([^"]+)"', read(f"{doc_dir}/{name}"))
        if not header or header.group(1) != version:
            problems.append(f"{name} does not name version {version} in its .TH line")
        if shutil.which("groff"):
            rendered = subprocess.run(["groff", "-ww", "-man", "-Tutf8", "-z", f"{doc_dir}/{name}"],
                                      capture_output=True, text=True)
            if rendered.returncode != 0 or rendered.stderr:
                problems.append(f"groff warns about {name}:\n{rendered.stderr}")
        if shutil.which("man"):
            rendered = subprocess.run(["man", "--warnings", "-l", f"{doc_dir}/{name}"],
                                      capture_output=True, text=True,
                                      env=dict(os.environ, MANWIDTH="80"))
            if rendered.returncode != 0 or rendered.stderr:
                problems.append(f"man --warnings warns about {name}:\n{rendered.stderr}")

    if changelog:
        with open(changelog, encoding="utf-8") as f:
            first = f.readline()
        if not first.startswith(f"varno ({version}) "):
            problems.append(f"{changelog} does not open with version {version}: {first.strip()}")

    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    version, *paths = sys.argv[1:]
    sys.exit(main(version, *map(os.path.abspath, paths)))
