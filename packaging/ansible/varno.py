# The Ansible module "varno": installs a product with varno, or takes it
# back, on the managed host. It runs exactly the varno command line a
# person would (varno(1)), and finds whether the product is there through
# `varno --list --json`, so that a second run changes nothing.
#
# Copyright (c) 2026 the varno developers. MIT License (see LICENSE).

DOCUMENTATION = r"""
---
module: varno
short_description: Install or remove a product with the varno installer
description:
  - Installs a product from its distribution disks (directories or disk
    images) with C(varno --frontend silent), or takes it back with
    C(varno --uninstall).
  - Idempotent. Whether the product is installed is read from
    C(varno --list --json NAME); a product whose record says C(completed)
    (at I(destination), when given) counts as present.
  - Check mode runs C(varno --dry-run) for an installation where varno has
    it (its listing of what would be done is returned as I(stdout)); a
    varno without it cannot say what an installation would do, and the
    task is then reported as skipped. A removal in check mode is foreseen
    from the records.
  - An installed product is not compared with the options - a product
    installed with other components or another response file stays as it
    is; remove it first to install it otherwise.
options:
  name:
    description:
      - The product as varno's records name it - its name and version
        (C(Tallybird 1.0)), its application name (C(Tallybird)), its
        destination, or its record's name.
    type: str
    required: true
  state:
    description: Whether the product should be installed.
    type: str
    choices: [present, absent]
    default: present
  source:
    description: The source - a drive (C(A:)), a directory or a disk image.
    type: str
  drives:
    description: Drive letters and the directories or images they stand for (C(--drive L=DIR)).
    type: dict
  response:
    description: A response file with the answers (C(--response)).
    type: path
  destination:
    description: The destination (C(--destination)), such as C(C:\TALLYBRD).
    type: str
  components:
    description:
      - The components (C(--components)) - C(all), C(none), or line numbers
        and names as the components dialog shows them.
    type: list
    elements: str
  no_exec:
    description: Start no program at the end (C(--no-exec)).
    type: bool
    default: false
  codepage:
    description: The code page of the script and its disks (C(--codepage)).
    type: int
  log:
    description: Append varno's log of the run to this file (C(--log)).
    type: path
  executable:
    description: The varno program.
    type: path
    default: varno
author: the varno developers
"""

EXAMPLES = r"""
- name: Tallybird from its floppy images
  varno:
    name: Tallybird 1.0
    source: "A:"
    drives: {A: /srv/media/disk1.img, B: /srv/media/disk2.img}
    destination: 'C:\TALLYBRD'
    components: [all]
    no_exec: true

- name: Tallybird taken back
  varno:
    name: Tallybird
    state: absent
"""

RETURN = r"""
installations:
  description: The installations varno's records hold for I(name) afterwards (C(--list --json)).
  type: list
  returned: always
cmd:
  description: The varno command that was run, when one changed something.
  type: list
  returned: changed
"""

import json

from ansible.module_utils.basic import AnsibleModule


def varno_message(stderr):
    """The lines varno said of itself, its own words for what went wrong."""
    lines = [l for l in stderr.splitlines() if l.startswith("varno: ")]
    return "; ".join(l[len("varno: "):] for l in lines) or stderr.strip()


def same_destination(a, b):
    return a.rstrip("\\").upper() == b.rstrip("\\").upper()


class Varno:
    def __init__(self, module):
        self.module = module
        self.p = module.params
        self.program = module.get_bin_path(self.p["executable"], required=True) \
            if "/" not in self.p["executable"] else self.p["executable"]

    def run(self, args):
        return self.module.run_command([self.program] + args)

    def installations(self):
        """The records of the product (at the destination, when given)."""
        rc, out, err = self.run(["--list", "--json", self.p["name"]])
        if rc not in (0, 1):
            self.module.fail_json(msg="varno --list --json failed: " + varno_message(err), rc=rc)
        try:
            listed = json.loads(out)
        except ValueError as e:
            self.module.fail_json(msg="varno --list --json gave no JSON: %s" % e, stdout=out)
        found = listed.get("installations", [])
        if self.p["destination"]:
            found = [i for i in found if same_destination(i["destination"], self.p["destination"])]
        return found

    def supports(self, option):
        rc, out, _ = self.run(["--help"])
        return rc == 0 and option in out

    def install_args(self):
        p = self.p
        args = ["--frontend", "silent"]
        for letter, directory in sorted((p["drives"] or {}).items()):
            args += ["--drive", "%s=%s" % (letter, directory)]
        if p["codepage"] is not None:
            args += ["--codepage", str(p["codepage"])]
        if p["response"]:
            args += ["--response", p["response"]]
        if p["destination"]:
            args += ["--destination", p["destination"]]
        if p["components"] is not None:
            args += ["--components", ",".join(p["components"]) or "none"]
        if p["no_exec"]:
            args.append("--no-exec")
        if p["log"]:
            args += ["--log", p["log"]]
        if p["source"]:
            args += ["--source", p["source"]]
        return args

    def check_mode_run(self, args, what):
        """In check mode: what varno --dry-run says, or a skip without it."""
        if not self.supports("--dry-run"):
            self.module.exit_json(changed=False, skipped=True,
                                  msg="check mode needs varno --dry-run, which this varno "
                                      "does not have; %s was not tried" % what)
        rc, out, err = self.run(args + ["--dry-run"])
        if rc not in (0, 1):
            self.module.fail_json(msg=varno_message(err), rc=rc, stdout=out, stderr=err)
        self.module.exit_json(changed=True, msg="would " + what, stdout=out, stderr=err)

    def present(self):
        found = self.installations()
        if any(i["state"] == "completed" for i in found):
            self.module.exit_json(changed=False, installations=found)
        args = self.install_args()
        if self.module.check_mode:
            self.check_mode_run(args, "install " + self.p["name"])
        rc, out, err = self.run(args)
        # varno's status 1 means installed, as the installer always said.
        if rc != 1:
            self.module.fail_json(msg=varno_message(err) or "not installed", rc=rc,
                                  stdout=out, stderr=err, cmd=[self.program] + args)
        self.module.exit_json(changed=True, installations=self.installations(),
                              cmd=[self.program] + args, stdout=out, stderr=err)

    def absent(self):
        found = self.installations()
        if not found:
            self.module.exit_json(changed=False, installations=[])
        if self.module.check_mode:
            # The records say what is there, and an uninstallation takes
            # it back: a removal needs no dry run to be foreseen.
            self.module.exit_json(changed=True, installations=found,
                                  msg="would remove " + self.p["name"])
        commands = []
        for installation in found:
            args = ["--uninstall", installation["record"], "--frontend", "silent", "--yes"]
            rc, out, err = self.run(args)
            commands.append([self.program] + args)
            if rc != 0:
                self.module.fail_json(msg=varno_message(err) or out.strip() or "not removed",
                                      rc=rc, stdout=out, stderr=err, cmd=commands[-1])
        self.module.exit_json(changed=True, installations=self.installations(), cmd=commands)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            name=dict(type="str", required=True),
            state=dict(type="str", default="present", choices=["present", "absent"]),
            source=dict(type="str"),
            drives=dict(type="dict"),
            response=dict(type="path"),
            destination=dict(type="str"),
            components=dict(type="list", elements="str"),
            no_exec=dict(type="bool", default=False),
            codepage=dict(type="int"),
            log=dict(type="path"),
            executable=dict(type="path", default="varno"),
        ),
        supports_check_mode=True,
    )
    varno = Varno(module)
    if module.params["state"] == "present":
        varno.present()
    else:
        varno.absent()


if __name__ == "__main__":
    main()
