#!/bin/sh
# Installs what the build and the tests need when it is missing: a compiler, CMake,
# Ninja, GoogleTest, tmux (the editor's terminal tests), groff (the man pages) and
# inotifywait (the example job that answers the board), and clang++ with libFuzzer's
# runtime (`make fuzz`). Only root can install.
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v ninja >/dev/null 2>&1 || missing="$missing ninja-build"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v tmux >/dev/null 2>&1 || missing="$missing tmux"
command -v groff >/dev/null 2>&1 || missing="$missing groff-base"
command -v inotifywait >/dev/null 2>&1 || missing="$missing inotify-tools"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
command -v clang++ >/dev/null 2>&1 || missing="$missing clang"
# clang++ names the runtime's full path only when it is installed.
case "$(clang++ -print-file-name="libclang_rt.fuzzer-$(uname -m).a" 2>/dev/null)" in
/*) ;;
*) missing="$missing libclang-rt-dev" ;;
esac
[ -n "$missing" ] || exit 0
if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "Please install:$missing" >&2
  exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null && apt-get install -y -qq $missing >/dev/null
