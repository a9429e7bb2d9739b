#!/usr/bin/env python3
"""varno run unattended as scripts and fleets run it: the sample product
installed from its two disk directories, on a scratch drive C: and with the
home and XDG folders in a scratch directory, and what a program reads back.

usage: unattended_test.py VARNO SAMPLE_DISKS IMAGE
(IMAGE: the sample's first disk as a floppy image, a read-only drive)
"""

import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

VARNO = ""
SAMPLE = ""
IMAGE = ""


class Scratch:
    """A scratch home, XDG folders and drive C: for one test."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="varno-unattended-")
        self.home = os.path.join(self.root, "home")
        self.c = os.path.join(self.root, "c")
        os.makedirs(self.home)
        os.makedirs(self.c)
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)
        self.env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local/state"),
            "XDG_DESKTOP_DIR": os.path.join(self.home, "Desktop"),
        })

    def records(self):
        return os.path.join(self.env["XDG_STATE_HOME"], "varno/installed")

    def drives(self):
        return ["--drive", "A=" + os.path.join(SAMPLE, "disk1"),
                "--drive", "B=" + os.path.join(SAMPLE, "disk2"),
                "--drive", "C=" + self.c]

    def varno(self, *args, stdin=subprocess.DEVNULL):
        return subprocess.run([VARNO, *args], env=self.env, cwd=self.root, stdin=stdin,
                              capture_output=True, text=True, timeout=120)

    def write(self, name, text):
        path = os.path.join(self.root, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    # The second disk is asked for (its record names drive A:, as the
    # first's does) and found on drive B:.
    DISK_ANSWER = 'dialog 100\n  type 100 "B:"\n  press 1\n'

    def install(self, *args, responses=""):
        answers = self.write("answers.response", self.DISK_ANSWER + responses)
        return self.varno(*self.drives(), "--frontend", "silent", "--source", "A:",
                          "--response", answers, *args)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class UnattendedTest(unittest.TestCase):
    def setUp(self):
        self.s = Scratch()

    def tearDown(self):
        self.s.remove()

    def list_json(self, *name):
        r = self.s.varno("--list", "--json", *name)
        return r, json.loads(r.stdout)

    # --list --json: one document that a JSON parser reads whole, its
    # figures agreeing with the entries it lists.
    def test_list_json_describes_every_record(self):
        r = self.s.install()
        self.assertEqual(r.returncode, 1, r.stderr)

        r, listed = self.list_json()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(listed["format"], 1)
        self.assertEqual(listed["problems"], [])
        [one] = listed["installations"]
        for key, value in {"product": "Tallybird 1.0", "name": "Tallybird", "version": "1.0",
                           "destination": "C:\\TALLYBRD", "source": "A:", "codepage": 850,
                           "state": "completed"}.items():
            self.assertEqual(one[key], value, key)
        self.assertRegex(one["started"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertIsInstance(one["finished"], str)
        self.assertIn({"letter": "C", "host": self.s.c}, one["drives"])
        self.assertNotIn("entries", one)

        r, named = self.list_json("tallybird")
        self.assertEqual(r.returncode, 0, r.stderr)
        [full] = named["installations"]
        entries = full["entries"]
        files = [e for e in entries if e["kind"] == "file"]
        self.assertEqual(full["counts"]["files"], len(files))
        self.assertEqual(full["counts"]["bytes"], sum(e["size"] for e in files))
        self.assertEqual(full["counts"]["directories"],
                         sum(e["kind"] == "directory" for e in entries))
        readme = next(e for e in files if e["path"] == "C:\\TALLYBRD\\README.TXT")
        self.assertEqual(readme["host"], os.path.join(self.s.c, "TALLYBRD/README.TXT"))
        self.assertEqual(readme["size"], os.path.getsize(readme["host"]))
        program = next(e for e in entries if e["kind"] == "program")
        self.assertEqual(program["path"], "C:\\TALLYBRD\\tally.exe")
        self.assertEqual(program["parameters"], "--welcome")
        self.assertTrue(any(e["kind"] == "profile-entry" and e["key"] == "Home" and
                            e["value"] == "C:\\TALLYBRD" for e in entries))

    # A name no record has: status 1, and still a document to parse.
    def test_list_json_of_an_unknown_name_is_an_empty_list(self):
        r, listed = self.list_json("Nothing 2.0")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(listed["installations"], [])
        self.assertIn("no installation of 'Nothing 2.0'", r.stderr)

    # A record is anyone's file: quotes, backslashes and control characters
    # in its texts, and a record that is no record, leave the document valid.
    def test_list_json_stays_valid_whatever_a_record_holds(self):
        os.makedirs(self.s.records())
        product = 'Evil "1.0"\\\u0007\u007f\u00e9'
        header = {"kind": "installation", "product": product, "name": "Evil", "release": "1.0",
                  "destination": "C:\\EVIL", "source": "A:", "codepage": 850,
                  "started": "2026-12-25T15:00:00Z"}
        with open(os.path.join(self.s.records(), "evil.record"), "w", encoding="utf-8") as f:
            f.write(json.dumps(header) + "\n")
            f.write(json.dumps({"kind": "end", "state": "cancelled",
                                "finished": "2026-12-25T15:00:09Z"}) + "\n")
        with open(os.path.join(self.s.records(), "broken.record"), "w") as f:
            f.write("not a record\n")
        # A record's name is a file name, any bytes: no UTF-8, a control.
        header["product"] = "Odd 1.0"
        odd = os.path.join(os.fsencode(self.s.records()), b"odd\xff\x01.record")
        with open(odd, "w", encoding="utf-8") as f:
            f.write(json.dumps(header) + "\n")

        r, listed = self.list_json()
        self.assertEqual(r.returncode, 0, r.stderr)
        by_product = {i["product"]: i for i in listed["installations"]}
        self.assertEqual(by_product["Odd 1.0"]["record"], "odd\ufffd\u0001")
        one = by_product[product]
        self.assertEqual(one["state"], "cancelled")
        self.assertEqual(len(listed["problems"]), 1)
        self.assertIn("broken.record", listed["problems"][0])

    def installed(self, path):
        return os.path.exists(os.path.join(self.s.c, path))

    # The command line answers a silent run: the destination, the
    # components, and no program at the end; over a response file's own
    # answers for the same controls.
    def test_the_command_line_answers_a_silent_run(self):
        responses = ('dialog 200\n  type 100 "C:\\ELSEWHERE"\n  press 1\n'
                     'dialog 700\n  deselect 100 2\n  press 1\n')
        r = self.s.install("--destination", "c:\\birds", "--components", "2",
                           "--no-exec", responses=responses)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertTrue(self.installed("BIRDS/README.TXT"))
        self.assertTrue(self.installed("BIRDS/HELP/EXAMPLES.TXT"))
        self.assertFalse(self.installed("BIRDSONG"))  # component 1, not chosen
        self.assertFalse(self.installed("ELSEWHERE"))
        r, named = self.list_json("Tallybird")
        [one] = named["installations"]
        self.assertEqual(one["destination"], "C:\\BIRDS")
        self.assertEqual(one["counts"]["programs"], 0)
        # The program would count in its data file.
        with open(os.path.join(self.s.c, "BIRDS/DATA/TALLY.DAT")) as f:
            self.assertNotIn("1", f.read())

    # Answers the dialogs refuse are usage errors that name the dialog's
    # message, before anything is copied.
    def test_refused_answers_are_usage_errors(self):
        with open(os.path.join(self.s.c, "FILE"), "w") as f:
            f.write("a file, not a directory")
        long = "C:\\" + "X" * 300
        cases = [
            (["--destination", "Q:\\BIRDS"], "--destination 'Q:\\BIRDS': Please enter a valid"),
            (["--destination", "relative"], "Please enter a valid directory name"),
            (["--destination", "C:\\A\tB"], "Please enter a valid directory name"),
            (["--destination", long], "--destination '" + long + "': Please enter a valid"),
            (["--destination", "C:\\FILE\\SUB"], "--destination 'C:\\FILE\\SUB': "),
            (["--components", "1,Sounds"],
             "--components '1,Sounds': no component 'Sounds'; there are 1 'Bird songs', "
             "2 'Examples'"),
            (["--components", "3"], "no component '3'"),
            (["--destination", "C:\\\u0436"], "cannot write"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.s.install(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("varno: " if "cannot" in message else message, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(os.listdir(self.s.c), ["FILE"])

    LOG_LINE = re.compile(r"^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z) (\S+)(?: (.*))?$")

    def read_log(self, path):
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        events = []
        for line in lines:
            m = self.LOG_LINE.match(line)
            self.assertIsNotNone(m, "not a log line: %r" % line)
            events.append((m.group(2), m.group(3) or ""))
        return events

    # The log of a two-disk installation, read back: every answer, file,
    # disk, profile entry, desktop object and box, in order, and the status.
    def test_the_log_tells_the_whole_run(self):
        log = os.path.join(self.s.root, "install.log")
        responses = 'dialog 200\n  type 100 "C:\\ELSEWHERE"\n  press 1\n'
        r = self.s.install("--log", log, "--destination", "C:\\BIRDS", responses=responses)
        self.assertEqual(r.returncode, 1, r.stderr)
        events = self.read_log(log)
        names = [e for e, _ in events]
        self.assertEqual(events[0][0], "start")
        self.assertIn("--log " + log, events[0][1])
        self.assertEqual(events[-1], ("end", "status 1 (installed)"))
        details = {}
        for event, text in events:
            details.setdefault(event, []).append(text)
        self.assertEqual(details["source"], ["A:"])
        self.assertIn("C: " + self.s.c, details["drive"])
        self.assertEqual(details["codepage"], ["850"])
        self.assertEqual(details["destination"], ["C:\\BIRDS (by command line)"])
        self.assertEqual(details["components"], ["Bird songs, Examples (by response file)"])
        self.assertEqual(len(details["given-way"]), 1)
        self.assertIn(":5: type 100 of dialog 200 gives way to --destination",
                      details["given-way"][0])
        # Each file with the size it has on the drive.
        written = details["copied"] + details["expanded"]
        self.assertEqual(len(written), 9)
        for text in written:
            path, size, unit = text.rsplit(" ", 2)
            host = os.path.join(self.s.c, *path[3:].split("\\"))
            self.assertEqual(int(size), os.path.getsize(host), text)
        self.assertIn("C:\\BIRDS\\tally.exe 397 bytes", details["expanded"])
        # The second disk: asked for, answered, then its files.
        asked = names.index("disk-asked")
        self.assertEqual(details["disk-asked"], ["A:\\SOUNDS\\CHIRP.SND"])
        self.assertEqual(events[asked + 1], ("disk-answered", "B:"))
        self.assertEqual(events[asked + 2], ("copied", "C:\\BIRDSONG\\CHIRP.SND 12800 bytes"))
        self.assertIn("C:\\BIRDS\\TALLY.INI [Tallybird] Home=C:\\BIRDS", details["profile-entry"])
        self.assertTrue(any(t.endswith(".desktop") for t in details["desktop-file"]))
        self.assertIn("12 Installation: Installation Complete! -> ok", details["box"])
        self.assertEqual(details["program"], ["C:\\BIRDS\\tally.exe --welcome (started)"])

        # A second run appends, and says what the overwrite rules kept.
        r = self.s.install("--log", log, "--destination", "C:\\BIRDS", "--no-exec")
        self.assertEqual(r.returncode, 1, r.stderr)
        again = self.read_log(log)[len(events):]
        self.assertEqual(again[0][0], "start")
        self.assertIn(("kept", "C:\\BIRDS\\DATA\\TALLY.DAT 2 bytes (by the overwrite rule)"),
                      again)
        self.assertIn(("program-left-out", "C:\\BIRDS\\tally.exe --welcome (--no-exec)"), again)

        # An uninstallation logs its command line, its boxes and its status
        # (the program the first run started counted in its data file,
        # which therefore stays).
        before = len(self.read_log(log))
        r = self.s.varno("--uninstall", "Tallybird", "--frontend", "silent", "--yes", "--log", log)
        self.assertEqual(r.returncode, 1, r.stderr)
        removal = self.read_log(log)[before:]
        self.assertEqual(removal[0][0], "start")
        self.assertTrue(any(e == "box" and t.startswith("903 ") and "TALLY.DAT" in t
                            for e, t in removal), removal)
        self.assertEqual(removal[-1], ("end", "status 1 (not everything removed)"))

    # What goes wrong is logged too, and no text breaks a line.
    def test_the_log_of_a_refused_run(self):
        log = os.path.join(self.s.root, "refused.log")
        r = self.s.install("--log", log, "--components", "x\ny")
        self.assertEqual(r.returncode, 2, r.stderr)
        events = self.read_log(log)
        self.assertIn(("refused", "--components 'x\\x0Ay': no component 'x\\x0Ay'; "
                                  "there are 1 'Bird songs', 2 'Examples'"), events)
        self.assertEqual(events[-1], ("end", "status 2 (usage error)"))

        # An error box, with the host's reason beside the installer's words.
        r = self.s.install("--log", log, "--drive", "D=" + IMAGE, "--destination", "D:\\X")
        self.assertEqual(r.returncode, 2, r.stderr)
        errors = [t for e, t in self.read_log(log) if e == "error"]
        self.assertEqual(errors, ["21 Error !: Install is unable to create the parent directory "
                                  "'D:\\X'.  Please choose a different directory, or check your "
                                  "hard disk. -> ok (mkdir D:\\X: write protected)"])

    # The names of the log and of a recording are the user's, but varno may
    # run as root where others write: a link, a second hard link or a FIFO
    # planted there is refused, never followed, written or waited on.
    def test_the_log_follows_no_link_and_writes_only_a_file(self):
        self.assert_refuses_planted_files("--log")

    def test_a_recording_follows_no_link_and_writes_only_a_file(self):
        self.assert_refuses_planted_files("--record")

    def assert_refuses_planted_files(self, option):
        target = os.path.join(self.s.root, "target")
        with open(target, "w") as f:
            f.write("precious\n")
        link = os.path.join(self.s.root, "link.log")
        os.symlink(target, link)
        fifo = os.path.join(self.s.root, "fifo.log")
        os.mkfifo(fifo)
        hard = os.path.join(self.s.root, "hard.log")
        os.link(target, hard)
        cases = [(link, "is a symbolic link"), (fifo, "not a regular file"),
                 (self.s.root, "not a regular file"), (hard, "has other links to it")]
        if os.geteuid() == 0:
            theirs = os.path.join(self.s.root, "theirs.log")
            with open(theirs, "w"):
                pass
            os.chown(theirs, 65534, 65534)
            cases.append((theirs, "belongs to another user"))
        for path, why in cases:
            with self.subTest(path=path):
                r = self.s.install(option, path)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("varno: " + option + " " + path + ": " + why, r.stderr)
        with open(target) as f:
            self.assertEqual(f.read(), "precious\n")
        self.assertEqual(os.listdir(self.s.c), [])
        if os.geteuid() == 0:
            self.assertEqual(os.path.getsize(theirs), 0)

    # Recording again over one's own earlier response file replaces it,
    # also when that file is the one being replayed; a new one is 0600.
    def test_a_recording_replaces_the_users_own_file(self):
        answers = self.s.write("answers.response", Scratch.DISK_ANSWER +
                               "# an earlier recording, longer than the new one" + "." * 400 + "\n")
        r = self.s.varno(*self.s.drives(), "--frontend", "silent", "--source", "A:",
                         "--response", answers, "--record", answers)
        self.assertEqual(r.returncode, 1, r.stderr)
        with open(answers) as f:
            recorded = f.read()
        self.assertTrue(recorded.startswith("# varno response file, recorded"), recorded)
        self.assertIn(Scratch.DISK_ANSWER, recorded)
        self.assertNotIn("an earlier recording", recorded)

        self.s.remove()
        self.s = Scratch()
        fresh = os.path.join(self.s.root, "fresh.response")
        r = self.s.install("--record", fresh)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(os.stat(fresh).st_mode & 0o777, 0o600)

    PROGRESS = re.compile(r"^varno: progress +(\d+)%  (\S+)(?:  \d+ [KM]B/s|  \d+\.\d MB/s)?$")

    # --progress: plain lines on a standard error that is no terminal, the
    # percentage never going back; --quiet and the default say nothing.
    def test_progress_lines(self):
        r = self.s.install("--progress")
        self.assertEqual(r.returncode, 1, r.stderr)
        lines = [l for l in r.stderr.splitlines() if l.startswith("varno: progress")]
        self.assertTrue(lines, r.stderr)
        percents, files = [], []
        for line in lines:
            m = self.PROGRESS.match(line)
            self.assertIsNotNone(m, line)
            percents.append(int(m.group(1)))
            files.append(m.group(2))
        self.assertEqual(percents, sorted(percents))
        self.assertEqual(percents[-1], 100)  # the copy is done
        self.assertIn("README.TXT", files)
        self.assertIn("CHIRP.SND", files)

        for args in (["--quiet"], []):
            self.s.remove()
            self.s = Scratch()
            r = self.s.install(*args)
            self.assertEqual(r.returncode, 1, r.stderr)
            self.assertNotIn("varno: progress", r.stderr)
            self.assertNotIn("%", r.stderr)

        r = self.s.varno("--progress", "--quiet")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--progress and --quiet do not go together", r.stderr)

    def on_terminal(self, *args):
        """A silent installation with its standard error on a terminal:
        its status and what the terminal showed."""
        controller, terminal = pty.openpty()
        try:
            r = subprocess.run([VARNO, *self.s.drives(), "--frontend", "silent", "--source", "A:",
                                *args], env=self.s.env, cwd=self.s.root,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=terminal, timeout=120)
            os.close(terminal)
            terminal = -1
            shown = b""
            while True:
                try:
                    chunk = os.read(controller, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            if terminal >= 0:
                os.close(terminal)
            os.close(controller)
        return r.returncode, shown.decode("utf-8", "replace")

    # On a terminal the progress is one line, redrawn in place; what else
    # is printed starts on a line of its own.
    def test_progress_on_a_terminal(self):
        answers = self.s.write("answers.response", Scratch.DISK_ANSWER)
        status, shown = self.on_terminal("--response", answers)
        self.assertEqual(status, 1, shown)
        self.assertRegex(shown, r"\r +\d+%  [A-Z]")
        self.assertIn("\r100%  ", shown)
        self.assertNotIn("varno: progress", shown)
        self.assertIn("\nInstallation: Installation Complete!", shown)

        # No answer for the second disk: the boxes asking for it come in
        # the middle of the copy.
        self.s.remove()
        self.s = Scratch()
        status, shown = self.on_terminal()
        self.assertEqual(status, 0, shown)
        lines = [l.strip("\r") for l in shown.split("\n") if "Please verify" in l]
        boxes = [l for l in lines if not l.startswith("varno: ")]
        self.assertTrue(boxes, shown)
        for line in boxes:
            self.assertTrue(line.startswith("Installation: Please verify"), repr(line))

def main():
    global VARNO, SAMPLE, IMAGE
    VARNO, SAMPLE, IMAGE = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)


if __name__ == "__main__":
    main()
