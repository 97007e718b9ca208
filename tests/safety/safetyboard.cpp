/*
 * Builds the small boards the safety tests run on, starts programs on them with a changed
 * environment, and takes the snapshots that the tests compare. A board begins with one message for
 * each mail rule; a compile then goes over it, and a further round of mail gives the next update
 * something to do. The snapshots are plain maps and lists keyed by path relative to the board, so
 * boards in different scratch directories can be compared directly. Nothing is shared between
 * calls except the constant configuration text; the state is in the directory passed in.
 */
#include "tests/safety/safetyboard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/quillbox/runboard.h"

namespace qb::test {
namespace fs = std::filesystem;

namespace {

// The names here must agree with the user file and with the messages that the functions below
// write, or a rule has nothing to act on.
const std::string kRuleCnf = "areas 2,1,3\r\n"
                             "users USERS.BBS\r\n"
                             "rmsgs display\r\n"
                             "alias Johnny,John Smith\r\n"
                             "alert Sysop,Jane Doe\r\n"
                             "general Sysop,All\r\n"
                             "netmail Mary Major,100/7,CRASH,MOVE\r\n"
                             "netmail Bill Bond,100/8,NOCRASH,KEEP\r\n";

void put(const ScratchDir& dir, const std::string& relative, std::string_view from,
         std::string_view to, std::string_view subject) {
  // Private mail: the kept source and its copy then carry the same flags.
  writeMessage(dir, relative, makeHeader(from, to, kAttrPrivate, subject),
               "Text of " + std::string(subject) + "\r\n");
}

} // namespace

void writeRuleBoard(const ScratchDir& dir) {
  dir.write("QUILLBOX.CNF", kRuleCnf);
  writeAreaDefinition(dir, 1, "MSGS\\1\\");
  writeAreaDefinition(dir, 2, "MSGS\\NET\\", kAreaMatrix);
  writeAreaDefinition(dir, 3, "MSGS\\3\\", kAreaEcho);
  writeMailSys(dir, "msgs\\net\\", 123, 45);
  writeUserFile(dir, "USERS.BBS",
                {"Sysop", "John Smith", "Jane Doe", "Mary Major", "Bill Bond", "All"});
  put(dir, "MSGS/1/1.msg", "Fred", "Johnny", "alias");
  put(dir, "MSGS/1/2.msg", "Fred", "Mary Major", "moved");
  put(dir, "MSGS/1/3.msg", "Fred", "Bill Bond", "kept");
  put(dir, "MSGS/1/4.msg", "SYSOP", "all", "general");
  put(dir, "MSGS/3/1.msg", "Fred", "Jane Doe", "alert");
  fs::create_directories(dir / "MSGS/NET");
}

void addRoundOfMail(const ScratchDir& dir, int round) {
  // The starting board uses 1 to 4 in area 1, so round 1 writes 5 to 9 and round 2 writes 10 to
  // 14. Area 3 starts with one message, so round 1 adds number 2 there. Rounds must differ, or
  // they name the same files.
  int first = 4 + 5 * (round - 1) + 1;
  const char* to[] = {"Johnny", "Mary Major", "Bill Bond", "all", "Jane Doe"};
  const char* from[] = {"Fred", "Fred", "Fred", "SYSOP", "Fred"};
  for (int i = 0; i < 5; ++i) {
    std::string subject = "round " + std::to_string(round) + " #" + std::to_string(i);
    put(dir, "MSGS/1/" + std::to_string(first + i) + ".msg", from[i], to[i], subject);
  }
  put(dir, "MSGS/3/" + std::to_string(round + 1) + ".msg", "Fred", "Jane Doe",
      "echo round " + std::to_string(round));
  dir.write("QUILLBOX.DAT", "  Jane Doe\tcalled\r\n");
}

void writeBoardForUpdate(const ScratchDir& dir) {
  writeRuleBoard(dir);
  // The compile has to come before the new round, so that this mail is still unprocessed when the
  // test starts its own run.
  EXPECT_EQ(runQuillbox(dir, {"compile"}).status, 0);
  addRoundOfMail(dir, 1);
}

RunResult runWithEnvironment(const std::vector<std::string>& environment,
                             const std::string& program,
                             const std::vector<std::string>& args,
                             const std::filesystem::path& directory,
                             std::string_view input) {
  // env takes leading NAME=VALUE words as settings and the first word without "=" as the program,
  // so the settings must come first and the program's path may hold no "=".
  std::vector<std::string> all = environment;
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  return runProgram("/usr/bin/env", all, directory, input);
}

std::vector<std::string> withFaults(const std::string& faults) {
  return {"LD_PRELOAD=" FAULTSHIM_LIB, "QB_FAULTS=" + faults,
          // A preloaded library of its own comes before the sanitizers' runtime.
          "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
}

std::map<std::string, std::string> boardFiles(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    std::string relative = fs::relative(entry.path(), dir.path()).string();
    // The lock file is left out, so a snapshot taken while another run holds the board equals one
    // taken before.
    if (entry.path().filename() == ".quillbox.lock")
      continue;
    files[relative] = entry.is_regular_file() ? dir.read(relative) : "<dir>";
  }
  return files;
}

std::map<std::string, std::string> messageFiles(const ScratchDir& dir) {
  std::map<std::string, std::string> messages;
  for (const auto& [name, content] : boardFiles(dir)) {
    // Only the test of the ending ignores case; the key keeps the name's real spelling.
    std::string folded = name;
    for (char& c : folded)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (folded.ends_with(".msg"))
      messages[name] = content;
  }
  return messages;
}

std::vector<std::string> leftovers(const ScratchDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(".quillbox-"))
      found.push_back(fs::relative(entry.path(), dir.path()).string());
  }
  return found;
}

void copyBoard(const ScratchDir& from, const ScratchDir& to) {
  // No overwrite option is given, so a file that already exists in the target makes the copy
  // throw.
  fs::copy(from.path(), to.path(), fs::copy_options::recursive);
}

std::string realPath(const ScratchDir& dir, std::string_view relative) {
  // Only the board's directory is resolved and must exist; the relative part is just appended, so
  // it can name a file not yet made, such as the lock.
  fs::path base = fs::canonical(dir.path());
  return relative.empty() ? base.string() : (base / relative).string();
}

} // namespace qb::test
