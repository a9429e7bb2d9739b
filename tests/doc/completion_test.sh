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
# compopt acts only while bash itself completes; here it notes whether the
# replies are file names, which readline ends with '/' for a directory.
compopt() {
  local a
  for a; do [[ $a == filenames ]] && filenames=yes; done
  return 0
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/subdir"
: >"$work/disk1.img"
: >"$work/x=y.img"
: >"$work/a:b.img"
cd "$work" || exit 1

# What "varno --list" prints, with the names a hostile script can give a
# product: blanks, word-break characters, an expansion, a leading dash.
varno() {
  [[ $1 == --list ]] || return 2
  printf '%s\tC:\\TALLYBRD\t2026-12-25T15:16:15Z\tcompleted\n' \
    'Tallybird 1.0' 'Evil: Name=x' '$(touch pwned)' '-dash' '`touch pwned`'
}

# Completes LINE as bash does: COMPREPLY holds the candidates.
complete_line() {
  local line=$1 word='' c breaks=$COMP_WORDBREAKS
  COMP_WORDS=()
  # Blanks end words; each run of word-break characters is a word of its own;
  # a backslash keeps the character after it in the word.
  local i kind last=''
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == '\' ]]; then kind=text; c+=${line:i+1:1}; ((i++))
    elif [[ $c == ' ' ]]; then kind=blank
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
  filenames=no
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed 's/.*-F \([^ ]*\) .*/\1/')
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
}

# The candidates for the end of LINE, one a line.
candidates() {
  complete_line "$1"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

# The lines readline makes of LINE, one for each candidate: the text after
# the line's last blank or word-break character that no backslash keeps is
# replaced by the candidate.
completed_lines() {
  local line=$1 i start=0 reply
  complete_line "$line"
  for ((i = 0; i < ${#line}; i++)); do
    if [[ ${line:i:1} == '\' ]]; then ((i++))
    elif [[ " $COMP_WORDBREAKS" == *"${line:i:1}"* ]]; then start=$((i + 1)); fi
  done
  for reply in "${COMPREPLY[@]}"; do
    [[ $filenames == yes && -d $reply ]] && reply+=/
    printf '%s\n' "${line:0:start}$reply"
  done | sort
}

fail=0
# completes LINE RESULT... : the lines completing LINE gives are the RESULTs.
completes() {
  local line=$1 got want
  shift
  got=$(completed_lines "$line")
  want=$(printf '%s\n' "$@" | sort)
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line' completes to:"; sed 's/^/  /' <<<"$got"
    echo "  instead of:"; sed 's/^/  /' <<<"$want"
    fail=1
  fi
}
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
# Readline breaks words at '=' and ':': a completion replaces only what
# follows the last of them, and the line stays as typed before it.
completes 'varno --drive A=d' 'varno --drive A=disk1.img'
completes 'varno --drive=A=d' 'varno --drive=A=disk1.img'
completes 'varno --drive a' 'varno --drive A='
completes 'varno --drive A=' 'varno --drive A=a:b.img' 'varno --drive A=disk1.img' \
  'varno --drive A=subdir/' 'varno --drive A=x=y.img'
completes 'varno --drive A=su' 'varno --drive A=subdir/'
completes 'varno --drive=B=di' 'varno --drive=B=disk1.img'
completes 'varno --drive B=x=' 'varno --drive B=x=y.img'
completes 'varno --source a:' 'varno --source a:b.img'
completes 'varno --frontend=s' 'varno --frontend=silent'
completes 'varno-kit dump x=' 'varno-kit dump x=y.img'
completes 'varno-kit check a: --media x=' 'varno-kit check a: --media x=y.img'
# Recorded products, quoted for the line and never expanded.
completes 'varno --uninstall T' 'varno --uninstall Tallybird\ 1.0'
completes 'varno --uninstall Tallybird\ ' 'varno --uninstall Tallybird\ 1.0'
completes 'varno --uninstall=Ta' 'varno --uninstall=Tallybird\ 1.0'
completes 'varno --uninstall Evil:\ Name=' 'varno --uninstall Evil:\ Name=x'
completes 'varno --list T' 'varno --list Tallybird\ 1.0'
completes 'varno --uninstall -' 'varno --uninstall -dash'
completes 'varno --uninstall \$' 'varno --uninstall \$\(touch\ pwned\)'
completes 'varno --uninstall \`' 'varno --uninstall \`touch\ pwned\`'
completes 'varno --uninstall Z'
refuse 'varno --list ' -dash
[[ -e pwned ]] && { echo "FAIL: a recorded name ran a command"; fail=1; }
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
