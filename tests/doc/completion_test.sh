#!/bin/bash
# The bash completions of varno and varno-kit, loaded through bash-completion
# as an interactive shell loads them, on command lines split into words as
# bash splits them.
#
#   completion_test.sh COMPLETIONS_DIR
set -u
dir=$1
source /usr/share/bash-completion/bash_completion || exit 1
source "$dir/varno" && source "$dir/varno-kit" || exit 1
# compopt acts only while bash itself completes; here it has nothing to do.
compopt() { :; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/subdir"
: >"$work/disk1.img"
cd "$work" || exit 1

# The candidates for the end of LINE, one a line.
candidates() {
  local line=$1 word='' c breaks=$COMP_WORDBREAKS
  COMP_WORDS=()
  # Blanks end words; each run of word-break characters is a word of its own.
  local i kind last=''
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == ' ' ]]; then kind=blank
    elif [[ $breaks == *"$c"* ]]; then kind=break
    else kind=text; fi
    if [[ $kind != "$last" && -n $word ]]; then COMP_WORDS+=("$word"); word=''; fi
    [[ $kind != blank ]] && word+=$c
    last=$kind
  done
  COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed 's/.*-F \([^ ]*\) .*/\1/')
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

fail=0
# expect LINE WANTED... : every WANTED is among the candidates.
expect() {
  local line=$1 got want
  shift
  got=$(candidates "$line")
  for want in "$@"; do
    if ! grep -qxF -- "$want" <<<"$got"; then
      echo "FAIL: '$line' does not offer '$want'; it offers:"; sed 's/^/  /' <<<"$got"
      fail=1
    fi
  done
}
# refuse LINE UNWANTED... : no UNWANTED is among them.
refuse() {
  local line=$1 got unwanted
  shift
  got=$(candidates "$line")
  for unwanted in "$@"; do
    if grep -qxF -- "$unwanted" <<<"$got"; then
      echo "FAIL: '$line' offers '$unwanted'"; fail=1
    fi
  done
}

expect 'varno --fr' --frontend
expect 'varno -' -h -V --help --version --source --drive --codepage --
expect 'varno --frontend ' qt text silent
expect 'varno --frontend=s' silent
expect 'varno --codepage 12' 1252
expect 'varno --drive c' C=
expect 'varno --drive A=su' A=subdir/
expect 'varno --drive=B=di' B=disk1.img
expect 'varno --source su' subdir
expect 'varno install di' disk1.img
expect 'varno --un' --uninstall
expect 'varno --list --y' --yes
refuse 'varno --uninstall ' --frontend
refuse 'varno -- --fr' --frontend
refuse 'varno --help ' --frontend qt

expect 'varno-kit ' compress expand scramble unscramble dump check image help
expect 'varno-kit -' -h --help -V --version
expect 'varno-kit help im' image
refuse 'varno-kit help image ' compress
expect 'varno-kit compress --' --binary --ascii --auto --dict --help --version --
expect 'varno-kit compress --dict ' 1024 2048 4096
expect 'varno-kit image subdir x.img --s' --size
expect 'varno-kit image subdir x.img --size 14' 1440
expect 'varno-kit check x.inf --' --media --codepage
expect 'varno-kit check x.inf --media su' subdir
expect 'varno-kit dump --codepage 4' 437
expect 'varno-kit expand --' --help --version --
refuse 'varno-kit expand --' --codepage
expect 'varno-kit scramble di' disk1.img
exit $fail
