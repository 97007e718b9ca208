#!/bin/sh
# The board's requests answered without systemd, for as long as this runs:
#
#   sh quillbox-watch.sh /srv/board
#
# QBNOTICE.FLG, written by the board at logon after QUILLBOX.DAT, runs quillnote;
# QBUPDATE.FLG, written after the call, runs quillbox update. The board's request
# program (QBREQ.COM) waits until the request is answered. A request is taken by
# renaming its flag to QBNOTICE.RUN (QBUPDATE.RUN), which is removed once the program
# has ended, whatever its status: so one of the two names is there for as long as
# the board must wait, and a flag written again while its program runs stays until a
# run that began after it has ended. Names are matched in any letter case, as the DOS
# emulator may store them.
#
# One inotifywait runs for the whole time, so that no file written between two waits
# is missed; the flags and running names that are there when it starts are answered
# first. The notice and the update are answered each in a job of its own, so that a
# caller's notice never waits for an update (quillbox takes the board's lock
# .quillbox.lock itself, quillnote needs none: nothing here takes a lock on the board).
# A program that fails is logged on standard error. Needs inotifywait
# (inotify-tools) and flock (util-linux); the programs are found on the PATH.
set -u
me=quillbox-watch
if [ $# -ne 1 ]; then
  echo "$me: usage: quillbox-watch.sh BOARD_DIRECTORY" >&2
  exit 2
fi
if [ ! -d "$1" ]; then
  echo "$me: $1: no such directory" >&2
  exit 2
fi
cd "$1" || exit 2
command -v inotifywait >/dev/null 2>&1 || {
  echo "$me: inotifywait is not installed (Debian: inotify-tools)" >&2
  exit 2
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-watch.XXXXXX") || exit 2
monitor=
stop() {
  [ -z "$monitor" ] || kill "$monitor" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 0' TERM INT HUP

log() {
  echo "$me: $(date '+%Y-%m-%d %H:%M:%S') $*" >&2
}

# A pattern that matches the name $1 in any letter case: QBNOTICE.FLG is found in one
# look at the directory however the emulator spelled it.
anyCase() {
  printf '%s' "$1" | sed 's/[A-Z]/[&\L&]/g'
}
noticeFlag=$(anyCase QBNOTICE.FLG)
noticeRun=$(anyCase QBNOTICE.RUN)
updateFlag=$(anyCase QBUPDATE.FLG)
updateRun=$(anyCase QBUPDATE.RUN)

# The name of an existing file that the pattern $1 matches; status 1 when none does.
present() {
  for name in $1; do
    [ -e "$name" ] && printf '%s' "$name" && return 0
  done
  return 1
}

# Answers the requests of one kind until none is left: a running name left by a
# watcher that was stopped in the middle of a run, then each flag. The jobs of one
# kind take turns through their lock, and each looks for the flag when its turn
# comes, so every flag is answered by a run that began after it was written.
# answer KIND FLAG_PATTERN RUN_PATTERN PROGRAM...
answer() {
  kind=$1 flagPattern=$2 runPattern=$3
  shift 3
  # Started from a subshell that ends at once, so that this shell keeps no record of
  # each job for as long as it runs.
  (
    (
      flock 9 || exit 1
      while :; do
        if flag=$(present "$flagPattern"); then
          case $flag in
          *.FLG) running=${flag%.*}.RUN ;;
          *) running=${flag%.*}.run ;;
          esac
          mv -f -- "$flag" "$running" || {
            log "could not take $flag"
            exit 1
          }
        elif ! running=$(present "$runPattern"); then
          exit 0
        fi
        "$@"
        status=$?
        [ "$status" -eq 0 ] || log "$* ended with status $status"
        rm -f -- "$running" || log "could not remove $running"
      done
    ) 9>"$work/$kind.lock" &
  )
}

answerNotice() {
  answer notice "$noticeFlag" "$noticeRun" quillnote
}
answerUpdate() {
  answer update "$updateFlag" "$updateRun" quillbox update
}

mkfifo "$work/events" || exit 2
# Without -q inotifywait says when its watch is up: only then are the names that are
# there already looked at, so a flag is either found there or reported.
inotifywait -m -e close_write -e moved_to --format '%f' . >"$work/events" 2>&1 &
monitor=$!
ready=
while IFS= read -r name; do
  if [ -z "$ready" ]; then
    case $name in
    "Watches established.")
      ready=yes
      answerNotice
      answerUpdate
      ;;
    "Setting up watches.") ;;
    *) log "inotifywait: $name" ;;
    esac
    continue
  fi
  case $name in
  $noticeFlag) answerNotice ;;
  $updateFlag) answerUpdate ;;
  esac
done <"$work/events"
wait "$monitor"
log "inotifywait ended with status $?"
exit 1
