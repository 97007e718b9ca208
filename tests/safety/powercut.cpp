/*
 * Rebuilds, from the log of a run, one of the disks that a cut at a chosen call could leave.
 * loggedRun records the board's names, inodes and contents and then runs the program; cutPoints
 * turns the calls into indexes, and buildCutDisk replays the calls below such an index. Its first
 * pass tells files apart and finds the last syncs, its second settles the names, and the contents
 * follow from both. The random engine is the caller's and advances with each toss, so a disk can
 * be repeated only by repeating the tosses before it.
 */
#include "tests/safety/powercut.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "tests/safety/safetyboard.h"

namespace qb::test {
namespace fs = std::filesystem;

namespace {

// Empty fields between tabs are kept, but an empty last one is lost: "W\t5\t0\t" gives three
// fields. An empty line gives none.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');)
    fields.push_back(field);
  return fields;
}

std::string unhex(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
  return out;
}

// A line of unknown kind is skipped, but a known kind with a missing field or a bad number throws,
// from at() or the number parsing, so a torn log can't pass for a shorter run.
std::vector<LoggedCall> readLog(const std::string& text) {
  std::vector<LoggedCall> calls;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f = fieldsOf(line);
    if (f.empty() || f[0].size() != 1)
      continue;
    LoggedCall call;
    call.kind = f[0][0];
    switch (call.kind) {
    case 'C':
      call.inode = std::stoul(f.at(1));
      call.path = f.at(2);
      break;
    case 'W':
      call.inode = std::stoul(f.at(1));
      call.number = std::stoll(f.at(2));
      call.bytes = unhex(f.size() > 3 ? f[3] : "");
      break;
    case 'T':
      call.inode = std::stoul(f.at(1));
      call.number = std::stoll(f.at(2));
      break;
    case 'F':
      call.inode = std::stoul(f.at(1));
      break;
    case 'D':
    case 'S':
    case 'U':
      call.path = f.at(1);
      break;
    case 'R':
    case 'L':
      call.path = f.at(1);
      call.to = f.at(2);
      break;
    default:
      continue;
    }
    calls.push_back(call);
  }
  return calls;
}

// A logged path relative to the board's root; empty when it lies outside the board or
// is the board's lock, which no cut needs.
std::string relativeToRoot(const fs::path& root, const std::string& path) {
  // Purely lexical, since a logged name may no longer exist when the log is read. An empty path,
  // as `to` is for calls with one name, comes out empty too.
  fs::path normal = fs::path(path).lexically_normal();
  fs::path relative = normal.lexically_relative(root);
  if (relative.empty() || relative.native().starts_with(".."))
    return {};
  if (relative == ".")
    return "."; // the root itself, whose files have no parent in their relative path
  if (relative.filename() == ".quillbox.lock")
    return {};
  return relative.string();
}

// "MSGS/1/2.msg" gives "MSGS/1" and "USERS.BBS" gives ".", the same key under which a sync of the
// root is kept.
std::string parentOf(const std::string& relative) {
  std::string parent = fs::path(relative).parent_path().string();
  return parent.empty() ? "." : parent;
}

} // namespace

RunLog loggedRun(const std::string& program, const std::vector<std::string>& args,
                 const ScratchDir& directory) {
  RunLog log;
  // Resolved of symbolic links, because relativeToRoot compares the logged absolute paths with it
  // by text alone.
  log.root = fs::canonical(directory.path());
  for (const auto& entry : fs::recursive_directory_iterator(log.root)) {
    std::string relative = fs::relative(entry.path(), log.root).string();
    if (entry.is_directory()) {
      log.directories.push_back(relative);
    } else if (entry.is_regular_file() && entry.path().filename() != ".quillbox.lock") {
      struct stat st {};
      EXPECT_EQ(stat(entry.path().c_str(), &st), 0) << relative;
      log.files[relative] = static_cast<unsigned long>(st.st_ino);
      log.contents[static_cast<unsigned long>(st.st_ino)] = directory.read(relative);
    }
  }
  // A directory of its own keeps the log out of the board.
  ScratchDir logDir;
  std::string logPath = (logDir / "calls").string();
  // The preloaded library comes before the sanitizer's runtime, which would otherwise refuse to
  // start; hence the link order check is turned off.
  RunResult run =
      runWithEnvironment({"LD_PRELOAD=" OPLOGSHIM_LIB, "QB_OPLOG=" + logPath,
                          "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"},
                         program, args, directory.path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  log.calls = readLog(logDir.exists("calls") ? logDir.read("calls") : "");
  return log;
}

// Index i stands for a cut with calls 0 to i-1 made. The calls C W F R give 2, 3 and 4, the last
// being the end of the run.
std::vector<size_t> cutPoints(const RunLog& log) {
  std::vector<size_t> points;
  for (size_t i = 0; i < log.calls.size(); ++i)
    if (std::string_view("FDSRLU").find(log.calls[i].kind) != std::string_view::npos)
      points.push_back(i);
  points.push_back(log.calls.size());
  return points;
}

namespace {

// A file as the cut sees it: a number of its own, since the system gives a removed
// file's inode to the next one it creates.
struct CutFile {
  std::string initial;
  std::vector<size_t> changes; // the writes and truncations, by call
  std::optional<size_t> lastSync;
};

void applyChange(std::string& bytes, const LoggedCall& call) {
  if (call.kind == 'T') {
    bytes.resize(static_cast<size_t>(call.number));
    return;
  }
  auto end = static_cast<size_t>(call.number) + call.bytes.size();
  // A write past the end fills the gap with zeros, as a file's hole reads: 3 bytes at offset 10 of
  // a 4-byte file make 13. Without this, replace would throw for such an offset.
  if (bytes.size() < end)
    bytes.resize(end);
  bytes.replace(static_cast<size_t>(call.number), call.bytes.size(), call.bytes);
}

} // namespace

void buildCutDisk(const RunLog& log, size_t cut, const CutModel& model,
                  std::mt19937& random, const ScratchDir& disk) {
  std::vector<CutFile> files;
  std::map<unsigned long, size_t> fileOfInode;
  // The names at the cut: the initial ones, then each change of a name that is
  // durable, or that the coin lets happen; one that finds its name gone does not.
  std::map<std::string, size_t> present;
  for (const auto& [relative, inode] : log.files) {
    // Names linked before the run share one inode and so one CutFile.
    if (!fileOfInode.contains(inode)) {
      fileOfInode[inode] = files.size();
      files.push_back({log.contents.at(inode), {}, std::nullopt});
    }
    present[relative] = fileOfInode[inode];
  }
  // Which file each call is about, and when each directory was last synced.
  std::vector<size_t> fileOfCall(log.calls.size(), SIZE_MAX);
  std::map<std::string, size_t> lastDirectorySync;
  std::optional<size_t> lastFileSystemSync;
  for (size_t i = 0; i < cut; ++i) {
    const LoggedCall& call = log.calls[i];
    switch (call.kind) {
    case 'C':
      // A known inode is pointed at a new entry, so later writes go to the new file and the old
      // one keeps its own changes.
      fileOfInode[call.inode] = files.size();
      files.push_back({});
      fileOfCall[i] = fileOfInode[call.inode];
      break;
    case 'W':
    case 'T':
    case 'F':
      if (auto it = fileOfInode.find(call.inode); it != fileOfInode.end()) {
        fileOfCall[i] = it->second;
        if (call.kind == 'F')
          files[it->second].lastSync = i;
        else
          files[it->second].changes.push_back(i);
      }
      break;
    case 'D':
      lastDirectorySync[relativeToRoot(log.root, call.path)] = i;
      break;
    case 'S':
      if (!model.ignoreFileSystemSyncs)
        lastFileSystemSync = i;
      break;
    default:
      break;
    }
  }
  // The last sync is enough, since it covers every change before it. With a rename at call 5 and
  // its directory synced at 7, a cut at 7 leaves it open and a cut at 8 makes it durable.
  auto syncedAfter = [&](const std::string& directory, size_t i) {
    auto it = lastDirectorySync.find(directory);
    return (it != lastDirectorySync.end() && it->second > i) ||
           (lastFileSystemSync && *lastFileSystemSync > i);
  };
  std::bernoulli_distribution coin(0.5);
  // A second pass, because whether a change lasts depends on syncs that come after it.
  for (size_t i = 0; i < cut; ++i) {
    const LoggedCall& call = log.calls[i];
    std::string path = relativeToRoot(log.root, call.path);
    std::string to = relativeToRoot(log.root, call.to);
    bool durable = false;
    switch (call.kind) {
    case 'C':
      if (path.empty())
        break;
      durable = syncedAfter(parentOf(path), i);
      if (durable || coin(random))
        present[path] = fileOfCall[i];
      break;
    case 'R':
      if (path.empty() || to.empty())
        break;
      // A rename changes two directories, so both must be synced; a link, below, changes only the
      // new name's.
      durable = syncedAfter(parentOf(path), i) && syncedAfter(parentOf(to), i);
      if ((durable || coin(random)) && present.contains(path)) {
        size_t file = present[path];
        present.erase(path);
        // Replaces any file that stood under the new name, whereas a link leaves an existing name
        // alone.
        present[to] = file;
      }
      break;
    case 'L':
      if (path.empty() || to.empty())
        break;
      durable = syncedAfter(parentOf(to), i);
      if ((durable || coin(random)) && present.contains(path) && !present.contains(to))
        present[to] = present[path];
      break;
    case 'U':
      if (path.empty())
        break;
      durable = syncedAfter(parentOf(path), i);
      if (durable || coin(random))
        present.erase(path);
      break;
    default:
      break;
    }
  }
  for (const std::string& directory : log.directories)
    fs::create_directories(disk / directory);
  for (const auto& [relative, index] : present) {
    const CutFile& file = files[index];
    bool keepsAll = coin(random); // the system may have written everything back
    std::string bytes = file.initial;
    // Changes are applied in call order. With writes at 3 and 6 and a sync at 4, a cut at 7 keeps
    // the first alone or, if keepsAll, both.
    for (size_t change : file.changes)
      if (keepsAll || (file.lastSync && change < *file.lastSync) ||
          (lastFileSystemSync && change < *lastFileSystemSync))
        applyChange(bytes, log.calls[change]);
    disk.write(relative, bytes);
  }
}

} // namespace qb::test
