#!/bin/sh
# Runs every fuzz target of a fuzzing build for a bounded time (make fuzz).
#
#   fuzz/run.sh BUILD_DIR [TARGET...]
#
# FUZZ_SECONDS (default 60) bounds each target's run; FUZZ_RUNS=N runs N inputs
# instead, however long that takes. The run starts from the seeds
# in fuzz/corpus/TARGET and keeps what it learns in BUILD_DIR/fuzz-corpus/TARGET; a
# finding is written to BUILD_DIR/findings/TARGET/ and ends the run with status 1.
set -eu
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:-}
targets=${*:-$(cd "$here/corpus" && ls)}

# The longest input worth trying for each target: a little more than its file needs.
maxLen() {
  case "$1" in
  areadefinition) echo 512 ;;
  areascan) echo 2048 ;;
  mailsys) echo 512 ;;
  messageheader) echo 256 ;;
  logon) echo 256 ;;
  keys) echo 256 ;;
  editor) echo 1024 ;;
  notice) echo 1024 ;;
  configuration) echo 8192 ;;
  userfile) echo 8192 ;;
  scan) echo 8192 ;;
  *) echo 16384 ;;
  esac
}

status=0
for target in $targets; do
  binary="$build/fuzz/${target}_fuzzer"
  work="$build/fuzz-corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$work" "$findings"
  if [ -n "$runs" ]; then bound="-runs=$runs"; else bound="-max_total_time=$seconds"; fi
  set -- "$bound" -max_len="$(maxLen "$target")" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=64 -entropic_scale_per_exec_time=1 \
    -print_final_stats=1 \
    -artifact_prefix="$findings/"
  [ -f "$here/$target.dict" ] && set -- "$@" -dict="$here/$target.dict"
  echo "== $target: ${runs:+$runs runs}${runs:-$seconds s}"
  # Paths are absolute: a target works in its scratch board while an input runs.
  if ! "$binary" "$@" "$work" "$here/corpus/$target" 2>"$build/fuzz-$target.log"; then
    echo "   finding in $findings (log: $build/fuzz-$target.log)"
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/fuzz-$target.log" |
    sed 's/^/   /'
done
exit $status
