// The disks that a power cut could leave, rebuilt from the log of a run's file calls
// (oplogshim.cpp) under a model that keeps only what the run made durable:
// - a file's written bytes survive only once that file was synced afterwards (or its
//   file system); before that the file holds what it held at its last sync, or, as
//   may happen too, everything written so far;
// - a create, rename, link or removal survives only once its directory was synced
//   afterwards (or its file system); before that it may or may not have happened,
//   each on its own;
// - a rename is atomic: a file stands under its old name or its new one, never torn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace qb::test {

// One logged call (see oplogshim.cpp for the kinds).
struct LoggedCall {
  char kind = 0;
  unsigned long inode = 0;
  int64_t number = 0; // the offset of a write, the length of a truncation
  std::string bytes;  // what a write wrote
  std::string path;
  std::string to; // the new name of a rename or a link
};

// The board before a run and the calls the run made on it.
struct RunLog {
  std::filesystem::path root;           // the board's directory, as the calls name it
  std::vector<std::string> directories; // relative to the root
  std::map<std::string, unsigned long> files; // relative path -> inode
  std::map<unsigned long, std::string> contents;
  std::vector<LoggedCall> calls;
};

// Runs the program on the board in `directory` with its calls logged. The board as it
// was before the run is taken first.
RunLog loggedRun(const std::string& program, const std::vector<std::string>& args,
                 const ScratchDir& directory);

// The moments at which a cut is tried: before each sync, rename, link and removal, and
// at the end of the run.
std::vector<size_t> cutPoints(const RunLog& log);

// What the rebuilding leaves out of the log, to show what a run without them would
// risk.
struct CutModel {
  bool ignoreFileSystemSyncs = false;
};

// Writes into the empty `disk` the board that a cut before call `cut` could leave,
// choosing with `random` among what may or may not have reached the disk.
void buildCutDisk(const RunLog& log, size_t cut, const CutModel& model,
                  std::mt19937& random, const ScratchDir& disk);

} // namespace qb::test
