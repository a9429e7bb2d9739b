#!/usr/bin/env bash
# Runs playbook.yml with the varno module from the repository against
# localhost, everything it touches in a scratch directory: the home, the
# XDG folders (where the records and desktop entries go), Ansible's own
# folders and drive C:. Exit 77 (skipped) without ansible-playbook.
#
# usage: run_playbook.sh VARNO SAMPLE_DISKS MODULE_DIR
set -euo pipefail
varno=$1 sample=$2 modules=$3
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v ansible-playbook >/dev/null; then
  echo "ansible-playbook is not installed: skipped"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config
export XDG_STATE_HOME=$HOME/.local/state XDG_DESKTOP_DIR=$HOME/Desktop
export ANSIBLE_HOME=$scratch/ansible ANSIBLE_LOCAL_TEMP=$scratch/ansible/tmp
export ANSIBLE_LIBRARY=$modules ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
export ANSIBLE_PYTHON_INTERPRETER=auto_silent
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$scratch/c"
printf 'dialog 100\n  type 100 "B:"\n  press 1\n' >"$scratch/answers.response"

# Its documentation is what ansible-doc reads.
ansible-doc -t module varno >"$scratch/doc.txt"
grep -q 'Installs a product from its distribution disks' "$scratch/doc.txt"

ansible-playbook -i localhost, "$here/playbook.yml" \
  -e "varno=$varno sample=$sample drive_c=$scratch/c answers=$scratch/answers.response" \
  -e "log=$scratch/install.log"

# What the run left: no record, no file of the product, and the log of
# the one installation.
records=$XDG_STATE_HOME/varno/installed
if [ -d "$records" ] && [ -n "$(ls -A "$records")" ]; then
  echo "records left behind: $(ls -A "$records")" >&2
  exit 1
fi
if [ -n "$(find "$scratch/c" -type f)" ]; then
  echo "files left behind: $(find "$scratch/c" -type f)" >&2
  exit 1
fi
[ "$(grep -c ' start ' "$scratch/install.log")" = 1 ] || {
  echo "the log does not hold exactly one installation:" >&2
  cat "$scratch/install.log" >&2
  exit 1
}
grep -q ' end status 1 (installed)$' "$scratch/install.log"
echo "playbook: install, no change, refusal, removal, no change"
