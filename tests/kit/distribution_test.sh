#!/bin/sh
# A distribution made the whole way: a product of three components on two
# floppies built from a manifest twice (the same bytes), checked strictly,
# tried with --dry-run (which writes nothing), installed from its two images
# through the disk changer (one drive, given twice), and uninstalled to
# nothing left; then the same product on one CD image, installed from it.
#   distribution_test.sh VARNO_KIT VARNO
set -u
kit=$1
varno=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$work" || exit 1

mkdir -p tree/SOUNDS
printf 'Test 1.0\r\n' >tree/README.TXT
head -c 6000 /dev/zero | tr '\0' 'p' >tree/TEST.EXE
head -c 200000 /dev/urandom >tree/SOUNDS/ONE.SND
head -c 200000 /dev/urandom >tree/SOUNDS/TWO.SND
head -c 12 /dev/urandom >tree/QVFOLD.ICO
printf 'an example\r\n' >tree/EXAMPLE.TXT
cat >product.manifest <<'MANIFEST'
files: tree
disk: 360
disk-label: Test Disk %d
volume-label: TEST%d
compress: smaller
scramble: yes
[setup]
PACKAGENAME,"Test 1.0"
CAPTIONNAME,Test
APPNAME,Test
RELEASESTRING,1.0
COPYRIGHTSTR,"(c) us"
[disks]
[directories]
0,C:\TEST
SND,\SOUNDS
[apps]
,"RCI1","0","","TEST.EXE","Test","Program","The program.",
,"R","0","","QVFOLD.ICO","","","",
,"R","0","","README.TXT","","","",
,"D1","0SND","SOUNDS","ONE.SND","","Sounds","Noises.",
,"","0SND","SOUNDS","TWO.SND","","","",
,"D","0","","EXAMPLE.TXT","","Examples","Examples.",
[progman]
1,Test
[ini]
IniFileName: TEST.INI
[Test]
Home=%0%
MANIFEST

"$kit" build product.manifest first >/dev/null || fail "build"
"$kit" build product.manifest second >/dev/null || fail "second build"
diff -r first second >/dev/null || fail "two builds differ"
[ -f first/disk2.img ] && [ ! -e first/disk3.img ] || fail "not two disks: $(ls first)"
"$kit" check first/disk1.img --strict || fail "check --strict of the images"

# A scratch drive C: and home: nothing of the user's is touched.
mkdir c home
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state" \
       XDG_CONFIG_HOME="$work/home/.config" XDG_DESKTOP_DIR="$work/home/Desktop"
# A dry run first: it says what the installation would do and does none
# of it, neither on drive C: nor in the home directory (no record either).
"$varno" --dry-run --frontend silent --drive A=first/disk1.img --drive A=first/disk2.img \
         --drive C="$work/c" --source A: >dry.txt 2>dry.err
status=$?
[ $status = 1 ] || { cat dry.txt dry.err; fail "dry run: status $status"; }
for line in 'create directory C:\TEST' 'expand C:\TEST\TEST.EXE (6000 bytes)' \
            'copy C:\TEST\SOUNDS\TWO.SND (200000 bytes)' "disk $work/first/disk2.img" \
            'profile C:\TEST\TEST.INI: [Test] Home=C:\TEST' 'desktop folder "Test"' \
            'launcher "Test": C:\TEST\TEST.EXE in C:\TEST\'; do
  grep -qxF "$line" dry.txt || { cat dry.txt; fail "the dry run does not say: $line"; }
done
[ -z "$(find c home -mindepth 1)" ] || fail "the dry run wrote: $(find c home -mindepth 1)"

"$varno" --frontend silent --drive A=first/disk1.img --drive A=first/disk2.img --drive C="$work/c" \
         --source A: >out.txt 2>&1
status=$?
[ $status = 1 ] || { cat out.txt; fail "install: status $status"; }
for f in TEST/TEST.EXE TEST/README.TXT TEST/SOUNDS/ONE.SND TEST/EXAMPLE.TXT TEST/TEST.INI; do
  [ -f "c/$f" ] || fail "$f was not installed"
done
cmp -s c/TEST/SOUNDS/TWO.SND tree/SOUNDS/TWO.SND || fail "the file from disk 2 differs"
# What the dry run said it would copy or expand is what was installed.
sed -n 's/^\(copy\|expand\) C:\\\(.*\) ([0-9]* bytes)$/\2/p' dry.txt | tr '\\' / >listed.txt
[ "$(wc -l <listed.txt)" = 6 ] || { cat dry.txt; fail "the dry run lists $(wc -l <listed.txt) files"; }
while read -r f; do [ -f "c/$f" ] || fail "the dry run listed $f, which was not installed"; done <listed.txt
ls "$HOME"/.local/share/applications/*.desktop >/dev/null 2>&1 || fail "no launcher"

"$varno" --uninstall Test --yes --frontend silent --drive C="$work/c" >out.txt 2>&1 ||
  { cat out.txt; fail "uninstall"; }
left=$(find c home -type f)
[ -z "$left" ] || fail "left after uninstalling: $left"
[ -z "$(ls c)" ] || fail "left on drive C: $(ls c)"

# The same product on one CD: an ISO 9660 image, the same bytes each time,
# clean under check --strict, installed from drive D:.
sed -e 's/^disk: 360$/disk: cd\ndisk-path: D:\\/' -e 's/^volume-label: .*$/volume-label: TEST_CD/' \
    product.manifest >cd.manifest
"$kit" build cd.manifest cd1 >/dev/null || fail "CD build"
"$kit" build cd.manifest cd2 >/dev/null || fail "second CD build"
cmp -s cd1/disk1.iso cd2/disk1.iso || fail "two CD images differ"
[ ! -e cd1/disk2 ] && [ ! -e cd1/disk1.img ] || fail "not one CD: $(ls cd1)"
"$kit" check cd1/disk1.iso --strict || fail "check --strict of the CD image"
"$varno" --frontend silent --drive D=cd1/disk1.iso --drive C="$work/c" --source D: >out.txt 2>&1
status=$?
[ $status = 1 ] || { cat out.txt; fail "CD install: status $status"; }
cmp -s c/TEST/SOUNDS/TWO.SND tree/SOUNDS/TWO.SND || fail "a file from the CD differs"
cmp -s c/TEST/TEST.EXE tree/TEST.EXE || fail "a file expanded from the CD differs"
"$varno" --uninstall Test --yes --frontend silent --drive C="$work/c" >out.txt 2>&1 ||
  { cat out.txt; fail "uninstall of the CD's product"; }
exit 0
