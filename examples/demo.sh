#!/bin/sh
# The road of one caller on the sample board, in a scratch copy: compile, the logon
# notice of John Smith, the board's work during his call, update, the next logon.
#
#   sh examples/demo.sh BUILD_DIR      (what `make demo` runs)
#
# The board is written afresh into demo/board/ below the repository root; the console
# output of every run is kept beside it in demo/*.txt. Git ignores demo/.
set -u

fail() {
  printf 'demo: %s\n' "$*" >&2
  exit 1
}

root=$(cd "$(dirname "$0")/.." && pwd) || fail "cannot find the repository"
build=${1:-build}
build=$(cd "$build" 2>/dev/null && pwd) || fail "no build directory $1 (run make build)"
quillbox=$build/quillbox/quillbox
quillnote=$build/quillnote/quillnote
quillinfo=$build/quillinfo/quillinfo
makeboard=$build/examples/makeboard
for program in "$quillbox" "$quillnote" "$quillinfo" "$makeboard"; do
  [ -x "$program" ] || fail "$program is missing (run make build)"
done

scratch=$root/demo
board=$scratch/board
esc=$(printf '\033')
shiftIn=$(printf '\017')
if [ -t 1 ]; then terminal=yes; else terminal=no; fi
step=0

heading() {
  step=$((step + 1))
  if [ "$terminal" = yes ]; then
    printf '\n%s[1m== %d. %s%s[0m\n' "$esc" "$step" "$*" "$esc"
  else
    printf '\n== %d. %s\n' "$step" "$*"
  fi
}

# A program's console output. On a terminal its colours and its progress lines play
# as they did, but the screen clear is shown as a note so that the earlier steps stay
# on the screen; in a pipe or a file every control byte is shown as text.
showConsole() {
  if [ "$terminal" = yes ]; then
    sed "s/${esc}\\[2J/[screen cleared]/" "$1"
    printf '%s[0m\n' "$esc"
  else
    # Each rewrite of the progress line ("\r\e[K\r") starts a line of its own here.
    cat -v "$1" | sed 's/\^M\^\[\[K\^M/\
&/g'
    printf '\n'
  fi
}

# Runs one of the system's programs in the board's directory and shows what it
# wrote; the demo stops when it fails.
runProgram() {
  log=$scratch/$1.txt
  shift
  printf '$ %s\n' "$(basename "$1") ${2:-}"
  "$@" >"$log" 2>"$log.err"
  status=$?
  showConsole "$log"
  if [ -s "$log.err" ]; then
    printf '[error stream]\n'
    cat -v "$log.err"
  fi
  [ "$status" -eq 0 ] || fail "$(basename "$1") ${2:-} ended with status $status"
}

# A text file as the caller's terminal shows it: code page 437 and ANSI colours on a
# terminal, the escape bytes spelt out elsewhere. CR LF line ends are shown as lines.
showNotice() {
  notice=$(onDisk "$1") || fail "$1 was not written"
  if [ "$terminal" = yes ]; then
    if command -v iconv >/dev/null 2>&1; then
      tr -d '\r' <"$notice" | iconv -f CP437 -t UTF-8 | sed "s/$shiftIn/^O/"
    else
      tr -d '\r' <"$notice" | sed "s/$shiftIn/^O/"
    fi
    printf '%s[0m' "$esc"
  else
    tr -d '\r' <"$notice" | cat -v
  fi
}

# The name under which a file of the board's directory stands on disk. The system
# matches names without regard to case and spells the files it creates as their
# neighbours are spelt; the demo finds them as the board would, folding only A to Z.
onDisk() {
  for entry in *; do
    if [ "$(printf '%s' "$entry" | tr 'a-z' 'A-Z')" = "$1" ]; then
      printf '%s' "$entry"
      return 0
    fi
  done
  printf '%s' "$1"
  return 1
}

logOn() {
  # The board's logon record: two characters, the name, a TAB, more, CR LF.
  printf '1 %s\tJohn Smith called at %s\r\n' "John Smith" "$(date +%H:%M)" >QUILLBOX.DAT ||
    fail "cannot write QUILLBOX.DAT"
}

rm -rf "$scratch" || fail "cannot remove $scratch"
mkdir -p "$board" || fail "cannot make $board"

heading "The sample board, written by makeboard into demo/board/"
"$makeboard" "$board" || fail "makeboard failed"
cd "$board" || fail "cannot enter $board"
ls -F
printf '%s message files in 5 areas\n' "$(find . -iname '*.msg' | wc -l | tr -d ' ')"

heading "quillbox compile: configuration, user index, area table, the scan of every area"
runProgram compile "$quillbox" compile

heading "The files that compile wrote"
control=$(onDisk QUILLBOX.CTL) || fail "compile wrote no QUILLBOX.CTL"
userbase=$(onDisk USERBASE.CTL) || fail "compile wrote no USERBASE.CTL"
ls -l "$control" "$userbase"
printf '\nQUILLBOX.CTL begins (the area list: 0, 1, 12, 3, 2, then 1000 = e8 03):\n'
od -A d -t x1z "$control" | head -4
printf '\nUSERBASE.CTL begins (signature, counts, then the general entries):\n'
od -A d -t x1z "$userbase" | head -6

heading "The mail base as quillinfo shows it"
"$quillinfo" || fail "quillinfo failed"

heading "What the rules did to the board's messages"
printf 'The netmail area MSGS/NET/ now holds: %s\n' "$(ls MSGS/NET | tr '\n' ' ')"
printf '(5.msg is the copy for Mary Jones, moved out of the main board, whose 7.msg is '
if [ -e MSGS/MAIN/7.msg ]; then printf 'still there);\n'; else printf 'gone);\n'; fi
printf ' 6.msg is the copy for Bob Wilson, whose message in Local Chat was kept.)\n'
printf 'The end of the kept message MSGS/chat/5.msg (^@ is the NUL that ended its text):\n'
tail -c 58 MSGS/chat/5.msg | tr -d '\r' | cat -v
printf '\nThe addressee of MSGS/chat/2.msg, written to Johnny: %s\n' \
  "$(dd if=MSGS/chat/2.msg bs=1 skip=36 count=35 2>/dev/null | tr -d '\000')"

heading "John Smith logs on: the board writes QUILLBOX.DAT and runs quillnote"
logOn
cat -v QUILLBOX.DAT
printf '\n'
runProgram logon "$quillnote"

heading "The colour notice QUILLBOX.GBS, as John Smith sees it"
showNotice QUILLBOX.GBS

heading "The plain notice QUILLBOX.BBS"
showNotice QUILLBOX.BBS

heading "During the call: John reads two messages, writes one, and one arrives for him"
"$makeboard" --after-call "$board" || fail "makeboard --after-call failed"
printf 'received: main board 3 and local chat 3; new: local chat 9 (to Alice Hart)\n'
printf 'and Vintage Radio 126 (to John Smith)\n'

heading "quillinfo user John Smith: his next notice, and why the rest is not in it"
"$quillinfo" user John Smith || fail "quillinfo failed"

heading "quillbox update after the call: the new messages, John's entries refreshed"
runProgram update "$quillbox" update
onDisk QUILLBOX.DAT >/dev/null && fail "update left QUILLBOX.DAT behind"
"$quillinfo" user John Smith || fail "quillinfo failed"

heading "John Smith's next logon: the refreshed notice"
logOn
runProgram nextlogon "$quillnote"
showNotice QUILLBOX.BBS

printf '\nThe demo board stays in demo/board/; the console output of each run is in demo/*.txt.\n'
