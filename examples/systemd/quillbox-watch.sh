#!/bin/sh
# The board's requests answered without systemd, for as long as this runs:
#
#   sh quillbox-watch.sh /srv/board
#
# QBNOTICE.FLG, written by the board at logon after QUILLBOX.DAT, runs quillnote;
# QBUPDATE.FLG, written after the call, runs quillbox update. A flag is removed once
# its program has ended, whatever its status, since the board waits for that. Names
# are matched in any letter case, as the DOS emulator may store them. Needs
# inotifywait (inotify-tools); the programs are found on the PATH. The programs keep
# themselves one at a time on the board (quillbox takes the lock .quillbox.lock in the
# board's directory; quillnote needs none), so nothing here takes a lock: wrapping
# quillbox in flock on the same file would wait for itself.
set -u
board=${1:?usage: quillbox-watch.sh BOARD_DIRECTORY}
cd "$board" || exit 1
answer() {
  case $(printf '%s' "$1" | tr 'a-z' 'A-Z') in
  QBNOTICE.FLG) quillnote ;;
  QBUPDATE.FLG) quillbox update ;;
  *) return 0 ;;
  esac
  rm -f -- "$1"
}

# Every flag that is there, then a wait for the next file written into the board's
# directory. The wait ends after two seconds as well: a flag written while the flags
# were being answered is then found at the next round.
while :; do
  for name in *; do
    answer "$name"
  done
  inotifywait -qq -t 2 -e close_write -e moved_to .
  case $? in
  0 | 2) ;;
  *) exit 1 ;;
  esac
done
