#!/bin/sh
# Installs what the build and the tests need when it is missing: a compiler, CMake,
# Ninja, GoogleTest, tmux (the editor's terminal tests) and crashmail (the tosser that
# the interop tests run beside Quillbox). Only root can install.
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v ninja >/dev/null 2>&1 || missing="$missing ninja-build"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v tmux >/dev/null 2>&1 || missing="$missing tmux"
command -v crashmail >/dev/null 2>&1 || missing="$missing crashmail"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
[ -n "$missing" ] || exit 0
if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "Please install:$missing" >&2
  exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null && apt-get install -y -qq $missing >/dev/null
