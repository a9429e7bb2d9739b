#!/usr/bin/env bash
# The Debian packages that scripts/package made, checked as a user gets them:
# lintian --pedantic finds nothing to warn about in any; their control
# fields say what apt needs to know; unpacked into a scratch root with dpkg -x
# (nothing is installed on this machine), they hold the install tree with
# stripped programs and their debug information apart; the installed varno
# installs the bundled sample product unattended from the documentation's
# floppy images, with HOME and the XDG folders in the scratch folder; it
# finds the installed Qt module and shows windows with it (offscreen, and on
# a headless Wayland compositor when weston is installed); every manual page
# renders without a warning; and the completions load.
#
#   tests/package/check_packages.sh BUILD_DIR
set -uo pipefail
dir=$1
scratch=$(mktemp -d)
root=$scratch/root
started=()
cleanup() {
  # A negative id names a process group (weston and the clients it starts).
  for pid in "${started[@]}"; do kill -- "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT

fail=0
failed() { echo "FAIL: $*"; fail=1; }
step() { echo "== $*"; }

mapfile -t debs < <(find "$dir/packages" -name '*.deb' | sort)
[ ${#debs[@]} -gt 0 ] || { echo "FAIL: no packages in $dir/packages"; exit 1; }
has_package() { [ -n "$(find "$dir/packages" -name "$1_*.deb")" ]; }

step "lintian --pedantic"
for deb in "${debs[@]}"; do
  lintian --pedantic --display-info --fail-on error,warning,pedantic "$deb" \
    >"$scratch/lintian.txt" 2>&1
  status=$?
  # lintian says so when it runs as root, which is what CI does.
  grep -v 'running with root privileges' "$scratch/lintian.txt"
  [ "$status" -eq 0 ] || failed "lintian warns about $(basename "$deb")"
done

step "control fields"
# field PACKAGE FIELD VALUE: the package has the field with that value.
field() {
  local deb
  deb=$(find "$dir/packages" -name "$1_*.deb") && [ -n "$deb" ] || return 0
  local got
  got=$(dpkg-deb -f "$deb" "$2")
  [[ $got == $3 ]] || failed "$1's $2 is '$got', not '$3'"
}
field varno Recommends varno-qt
field varno-setup Section otherosfs
field varno-setup Multi-Arch foreign
field varno-setup Built-Using '*mingw-w64 (= *)*'
field varno Built-Using '*gcc-* (= *)*'
for deb in "${debs[@]}"; do
  # The module lies where ldconfig never looks: no package calls it.
  scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO --wildcards './post*' './pre*' 2>/dev/null)
  grep -q ldconfig <<<"$scripts" && failed "$(basename "$deb") calls ldconfig"
done
if has_package varno-setup; then
  setup_deb=$(find "$dir/packages" -name 'varno-setup_*.deb')
  # Read whole before grep looks: grep -q stops at the first match, and tar,
  # cut off by the closed pipe, would fail the pipeline under pipefail.
  setup_copyright=$(dpkg-deb --fsys-tarfile "$setup_deb" | tar -xO ./usr/share/doc/varno-setup/copyright)
  grep -q '^License: GPL-3+ with GCC-exception-3.1' <<<"$setup_copyright" ||
    failed "varno-setup's copyright does not name the GCC runtime linked into setup.exe"
fi
varno_deb=$(find "$dir/packages" -name 'varno_*.deb')
varno_copyright=$(dpkg-deb --fsys-tarfile "$varno_deb" | tar -xO ./usr/share/doc/varno/copyright)
grep -q '^License: GPL-3+ with GCC-exception-3.1' <<<"$varno_copyright" ||
  failed "varno's copyright does not name the GCC runtime linked into the program"

step "dpkg -x into $root"
for deb in "${debs[@]}"; do
  dpkg -x "$deb" "$root" || failed "dpkg -x $(basename "$deb")"
done
expected=(
  usr/bin/varno usr/bin/varno-kit
  usr/share/man/man1/varno.1.gz usr/share/man/man1/varno-kit.1.gz
  usr/share/man/man5/varno-response.5.gz usr/share/man/man5/varno-script.5.gz
  usr/share/bash-completion/completions/varno usr/share/bash-completion/completions/varno-kit
  usr/share/doc/varno/README.md.gz usr/share/doc/varno/LICENSE
  usr/share/doc/varno/examples/sample/disk1.img usr/share/doc/varno/examples/sample/disk2.img
  usr/share/doc/varno/examples/sample/demo.response
  usr/share/ansible/plugins/modules/varno.py
)
has_package varno-qt && expected+=(usr/lib/varno/varno-qt.so)
has_package varno-setup && expected+=(usr/share/varno/setup.exe)
for deb in "${debs[@]}"; do
  package=$(dpkg-deb -f "$deb" Package)
  expected+=("usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz")
done
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || failed "no $path"
done
for program in usr/bin/varno usr/bin/varno-kit usr/lib/varno/varno-qt.so; do
  [ -f "$root/$program" ] || continue
  description=$(file -b "$root/$program")
  [[ $description == *", stripped"* ]] || failed "$program is not stripped: $description"
  id=$(readelf -n "$root/$program" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
  debug=$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  [ -n "$id" ] && [ -f "$debug" ] || failed "no debug information for $program (build ID '$id')"
done

step "the installed programs"
varno=$root/usr/bin/varno
for program in "$varno" "$root/usr/bin/varno-kit"; do
  version=$("$program" --version) || failed "$program --version"
  [[ $version == "$(basename "$program") "[0-9]* ]] || failed "$program --version says '$version'"
done

# HOME and the XDG folders of the runs below, all in the scratch folder.
home=$scratch/home
mkdir -p "$home" "$scratch/runtime"
chmod 700 "$home" "$scratch/runtime"
as_user=(env -u VARNO_QT_MODULE HOME="$home" XDG_DATA_HOME="$home/.local/share"
         XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
         XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$scratch/runtime")
sample=$root/usr/share/doc/varno/examples/sample

step "the sample product, unattended, from the documentation's floppy images"
mkdir -p "$scratch/c"
(cd "$sample" && "${as_user[@]}" "$varno" --frontend silent --response demo.response \
   --drive A=disk1.img --drive B=disk2.img --drive "C=$scratch/c" install A:) \
  >"$scratch/sample.log" 2>&1
status=$?
[ "$status" -eq 1 ] || { cat "$scratch/sample.log"; failed "the sample's installation ended with $status, not 1"; }
grep -q "Installation Complete!" "$scratch/sample.log" || failed "no 'Installation Complete!'"
[ -x "$scratch/c/TALLYBRD/tally.exe" ] || failed "TALLYBRD/tally.exe is not installed as a program"
[ -f "$scratch/c/BIRDSONG/CHIRP.SND" ] || failed "the extras disk's BIRDSONG/CHIRP.SND is missing"
grep -q '^Version=1.0' "$scratch/c/TALLYBRD/TALLY.INI" 2>/dev/null || failed "TALLY.INI lacks Version=1.0"
ls "$home/.local/share/applications/"*.desktop >/dev/null 2>&1 || failed "no launcher in the scratch home"

# Runs the installed varno with the Qt front end in the background and
# waits until it has mapped both the installed module and the Qt platform
# plugin PLUGIN: then it has loaded the module from ../lib/varno and opened
# its windows. Its further arguments set the environment.
windows_come_up() {
  local plugin=$1 pid i maps=''
  shift
  (cd "$sample" && unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM &&
   exec "${as_user[@]}" "$@" "$varno" --frontend qt --drive A=disk1.img \
     --drive "C=$scratch/c-qt" --source A:) \
    >"$scratch/qt.log" 2>&1 &
  pid=$!
  started+=("$pid")
  for i in $(seq 100); do
    maps=$(cat "/proc/$pid/maps" 2>/dev/null) || break
    if grep -qF "$root/usr/lib/varno/varno-qt.so" <<<"$maps" && grep -q "$plugin" <<<"$maps"; then
      kill "$pid"
      wait "$pid" 2>/dev/null
      return 0
    fi
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  cat "$scratch/qt.log"
  return 1
}

if has_package varno-qt; then
  mkdir -p "$scratch/c-qt"
  step "the Qt front end, offscreen"
  windows_come_up libqoffscreen.so QT_QPA_PLATFORM=offscreen ||
    failed "the installed varno did not show windows with the installed module (offscreen)"

  if command -v weston >/dev/null; then
    step "the Qt front end on Wayland (weston, headless), with QT_QPA_PLATFORM unset"
    XDG_RUNTIME_DIR=$scratch/runtime setsid weston --backend=headless-backend.so --use-pixman --idle-time=0 --socket=varno-test \
      >"$scratch/weston.log" 2>&1 &
    weston=$!
    started+=("-$weston")
    for i in $(seq 50); do [ -S "$scratch/runtime/varno-test" ] && break; sleep 0.1; done
    windows_come_up libqwayland WAYLAND_DISPLAY=varno-test ||
      failed "the installed varno did not show windows on Wayland"
    kill -- "-$weston" 2>/dev/null
  else
    echo "weston is not installed: Wayland not tried"
  fi
fi

step "manual pages"
for page in "$root"/usr/share/man/man*/*.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || failed "man -l $(basename "$page") warns: $warnings"
done

step "bash completions"
for program in varno varno-kit; do
  bash -c "source /usr/share/bash-completion/bash_completion &&
           source '$root/usr/share/bash-completion/completions/$program' &&
           complete -p $program" >/dev/null ||
    failed "the completion of $program does not load"
done

[ "$fail" -eq 0 ] && echo "the packages are sound"
exit "$fail"
