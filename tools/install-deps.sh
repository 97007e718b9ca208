#!/bin/sh
# Installs what the build and the tests need when it is missing: a compiler, CMake,
# Ninja, GoogleTest, tmux (the editor's terminal tests), groff (the man pages),
# inotifywait (the example job that answers the board), clang-format and clang-tidy (the
# gates of `make check`), strace (the tests that kill and interrupt runs at chosen system
# calls), nasm (the board's DOS program QBREQ.COM), DOSBox (the emulator in which the
# tests run the board's side), crashmail (the tosser that the interop tests run beside
# Quillbox), lintian (the test of the Debian package) and clang++ with libFuzzer's
# runtime (`make fuzz`). Only root can install. Without crashmail, DOSBox or lintian
# the build goes on and their tests are skipped; without clang++ only `make fuzz`
# cannot run.
#
#   sh tools/install-deps.sh            everything above
#   sh tools/install-deps.sh programs   only what building the programs needs (`make demo`)
missing=""
if [ "${1:-}" = programs ]; then
  command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
  command -v g++ >/dev/null 2>&1 || missing="$missing g++"
  command -v make >/dev/null 2>&1 || missing="$missing make"
  [ -n "$missing" ] || exit 0
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "Please install:$missing" >&2
    exit 1
  fi
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null || exit 1
  apt-get install -y -qq $missing >/dev/null || exit 1
  exit 0
fi
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v ninja >/dev/null 2>&1 || missing="$missing ninja-build"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v tmux >/dev/null 2>&1 || missing="$missing tmux"
command -v groff >/dev/null 2>&1 || missing="$missing groff-base"
command -v inotifywait >/dev/null 2>&1 || missing="$missing inotify-tools"
command -v clang-format >/dev/null 2>&1 || missing="$missing clang-format"
command -v clang-tidy >/dev/null 2>&1 || missing="$missing clang-tidy"
command -v strace >/dev/null 2>&1 || missing="$missing strace"
command -v nasm >/dev/null 2>&1 || missing="$missing nasm"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
optional=""
command -v crashmail >/dev/null 2>&1 || optional="$optional crashmail"
command -v dosbox >/dev/null 2>&1 || optional="$optional dosbox"
command -v lintian >/dev/null 2>&1 || optional="$optional lintian"
command -v clang++ >/dev/null 2>&1 || optional="$optional clang"
# clang++ names the runtime's full path only when it is installed.
case "$(clang++ -print-file-name="libclang_rt.fuzzer-$(uname -m).a" 2>/dev/null)" in
/*) ;;
*) optional="$optional libclang-rt-dev" ;;
esac
[ -n "$missing$optional" ] || exit 0
if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  [ -z "$optional" ] || echo "Not installed:$optional (what needs it is skipped)" >&2
  [ -z "$missing" ] && exit 0
  echo "Please install:$missing" >&2
  exit 1
fi
echo "Installing:$missing$optional"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null || exit 1
[ -z "$missing" ] || apt-get install -y -qq $missing >/dev/null || exit 1
[ -z "$optional" ] || apt-get install -y -qq $optional >/dev/null ||
  echo "Could not install:$optional (what needs it is skipped)" >&2
exit 0
