#!/bin/sh
# The Built-Using field of a package whose program holds a compiler's
# runtime, linked statically (setup.exe's cross compiler, varno's GCC): the
# Debian source packages (with their versions) of the runtime libraries
# that COMPILER links into a program, and the sources those packages were
# themselves built from.
#
#   built_using.sh COMPILER     prints e.g. "gcc-12 (= 12.2.0-14), mingw-w64 (= 10.0.0-3)"
set -eu
compiler=$1
for library in libstdc++.a libgcc.a libgcc_eh.a libmingw32.a libmingwex.a libmsvcrt.a; do
  file=$("$compiler" -print-file-name="$library")
  # A library the compiler does not know comes back as its bare name.
  [ "$file" != "$library" ] || continue
  dpkg-query -S "$(realpath "$file")" | sed 's/: .*//; s/, /\n/g'
done | sort -u | while read -r package; do
  dpkg-query -W -f='${source:Package} (= ${source:Version})\n${Built-Using}\n' "$package"
done | sed 's/, /\n/g' | sed '/^$/d' | sort -u | paste -sd, - | sed 's/,/, /g'
