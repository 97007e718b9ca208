// quillbox compile, end to end: the control file it writes, its console bytes, and the
// ends that leave the previous files whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "tests/quillbox/runboard.h"
#include "tests/support/userbasebytes.h"

namespace qb::test {
namespace {

// All fourteen keywords; two lines end in a bare line feed, as a Linux editor saves
// them, and must read like the others.
const std::string kFullCnf = "% The test board\r\n"
                             "areas 1,2,3,4\r\n"
                             "colors 1,32,0,36,1,33,0,33,0,35,0,36,1,37\r\n"
                             "link MYBBS\r\n"
                             "mail MAILHEAD\r\n"
                             "path C:\\BBS\\\r\n"
                             "nomail NOMAIL\r\n"
                             "users USERS.BBS\n"
                             "format 2\r\n"
                             "rmsgs nodisplay 1\n"
                             "copyright display\r\n"
                             "netmail Sysop,1/2,CRASH,MOVE\r\n"
                             "alias John Smith,Sysop\r\n"
                             "general Sysop,All\r\n"
                             "alert Sysop,Jane Doe\r\n";

std::string counters(int count) {
  std::string out;
  char piece[24];
  for (int i = 0; i < count; ++i) {
    std::snprintf(piece, sizeof piece, "\b\b\b%03d", i);
    out += piece;
  }
  return out;
}

using Bytes = std::vector<uint8_t>;

// Bytes laid out field by field at their offsets, without the program's encoders.
struct Layout {
  Bytes bytes;
  explicit Layout(size_t size) : bytes(size, 0) {}
  void text(size_t at, std::string_view value) {
    std::memcpy(&bytes[at], value.data(), value.size());
  }
  void word(size_t at, int value) { // little-endian
    bytes[at] = static_cast<uint8_t>(value & 0xff);
    bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xff);
  }
  void append(const Layout& other) {
    bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
  }
};

size_t firstDifference(const Bytes& a, const Bytes& b) {
  auto [ai, bi] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return static_cast<size_t>(ai - a.begin());
}

Layout areaRecord(std::string_view msgPath, int areaType) {
  Layout record(82);
  record.text(1, msgPath);
  record.word(80, areaType);
  return record;
}

Layout namePair(std::string_view first, std::string_view second) {
  Layout pair(72);
  pair.text(0, first);
  pair.text(36, second);
  return pair;
}

Layout expectedFullControlFile() {
  Layout file(540);
  const int areas[] = {1, 4, 3, 2, 1000}; // the netmail area 2 moved last
  for (size_t i = 0; i < 5; ++i)
    file.word(2 * i, areas[i]);
  file.word(202, 1); // netmail rules
  file.word(204, 1); // aliases
  file.word(206, 1); // general
  file.word(208, 1); // alert
  file.text(210, "MYBBS");
  file.text(270, "MAILHEAD");
  file.text(330, "C:\\BBS\\");
  file.text(370, "NOMAIL");
  file.text(430, "USERS.BBS");
  file.bytes[490] = 1; // colours configured
  file.bytes[491] = 0; // received messages not shown
  file.bytes[492] = 1; // copyright line
  file.bytes[493] = 2; // notice format
  file.bytes[494] = 1; // received note value
  const int colours[] = {1, 32, 0, 36, 1, 33, 0, 33, 0, 35, 0, 36, 1, 37};
  for (size_t i = 0; i < 14; ++i)
    file.word(496 + 2 * i, colours[i]);
  file.append(areaRecord("MSGS\\1\\", 0));
  file.append(areaRecord("MSGS\\4\\", 0));
  file.append(areaRecord("MSGS\\3\\", 0x0020));
  file.append(areaRecord("msgs\\net\\", 0x0001)); // MAIL.SYS's spelling
  Layout rule(42);
  rule.text(0, "Sysop");
  rule.bytes[36] = 1;
  rule.bytes[37] = 1;
  rule.word(38, 1);
  rule.word(40, 2);
  file.append(rule);
  file.append(namePair("John Smith", "Sysop"));
  file.append(namePair("Sysop", "Jane Doe")); // the alert list before the general list
  file.append(namePair("Sysop", "All"));
  Layout index(10);
  index.word(0, 3);
  index.word(2, 3 * 180);
  file.append(index);
  for (const char* name : {"Jane Doe", "john smith", "Sysop"}) {
    Layout slot(36);
    slot.text(0, name);
    file.append(slot);
  }
  return file;
}

TEST(Compile, WritesTheControlFileOfAFullConfiguration) {
  ScratchDir dir;
  writeSmallBoard(dir, kFullCnf);
  RunResult run = runQuillbox(dir, {"compile"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.err, "") << run.out;
  Bytes written = asBytes(readAnyCase(dir, "QUILLBOX.CTL").value_or(""));
  EXPECT_EQ(written, expectedFullControlFile().bytes)
      << "first difference at offset "
      << firstDifference(written, expectedFullControlFile().bytes);
  std::string lineCounters;
  for (int line = 1; line <= 15; ++line)
    lineCounters += "\b\b\b" + std::string(line < 10 ? "00" : "0") + std::to_string(line);
  EXPECT_TRUE(run.out.starts_with(startOfRun() +
                                  "Compiling configuration table :   " + lineCounters +
                                  "\nCreating the user index :   " + counters(3) + "\n"))
      << run.out;
  // The netmail area 2 is scanned last.
  EXPECT_NE(
      run.out.find("\n\nAreas were accessed in the following order:\n 1  4  3  2 \n"),
      std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with("\nWriting QUILLBOX.CTL....  We're all done!\n"))
      << run.out;
}

// A netmail rule moves the message for Jane Doe out of area 1 into the netmail area.
// Its number in area 1 is gone, so nothing is listed there; its copy, 2.msg of the
// netmail area, is listed as the message would have been: general mail when it matches
// a general pair, else for her, and for her watcher too.
TEST(Compile, AMovedMessageIsListedUnderItsCopy) {
  struct Case {
    const char* what;
    std::string rules;
    Bytes base;
  } cases[] = {
      {"matching general pair", "general Fred,Jane Doe\r\n",
       userBaseBytes({{2, 2, 1}}, {})},
      {"no general pair", "", userBaseBytes({}, {{"Jane Doe", {{2, 2, 1}}}})},
      {"an alert pair", "alert Sysop,Jane Doe\r\n",
       userBaseBytes({}, {{"Jane Doe", {{2, 2, 1}}}, {"Sysop", {{2, 2, 1}}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeSmallBoard(dir, "areas 1,2,3,4\r\nusers USERS.BBS\r\n"
                         "netmail Jane Doe,1/2,CRASH,MOVE\r\n" +
                             c.rules);
    writeMessage(dir, "MSGS/1/1.msg", makeHeader("Fred", "Jane Doe"));
    RunResult run = runQuillbox(dir, {"compile"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(dir.list("MSGS/1"), std::vector<std::string>{"DIR.BBS"});
    EXPECT_EQ(dir.list("MSGS/NET"), (std::vector<std::string>{"2.msg", "DIR.BBS"}));
    EXPECT_EQ(asBytes(dir.read("USERBASE.CTL")), c.base);
  }
}

TEST(Compile, DeletesQuillboxDatUnread) {
  ScratchDir dir;
  writeSmallBoard(dir, kFullCnf);
  dir.write("quillbox.dat", "  Nobody\t\r\n");
  RunResult run = runQuillbox(dir, {"compile"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(dir.exists("quillbox.dat"));
}

// The ends before the scan: each shows exactly what was done up to it and leaves the
// previous files as they were.
auto removing(const char* name) {
  return [name](const ScratchDir& dir) { std::filesystem::remove(dir / name); };
}

TEST(Compile, EndsBeforeTheScanLeaveThePreviousFiles) {
  const std::string cnf = "areas 1,2,3,4\r\nusers USERS.BBS\r\n";
  const std::string configured =
      startOfRun() + "Compiling configuration table :   \b\b\b001\b\b\b002";
  const std::string indexed =
      configured + "\nCreating the user index :   " + counters(3) + "\n";
  struct Case {
    const char* what;
    std::string cnf;
    std::function<void(const ScratchDir&)> spoil;
    std::string out;
    int status;
    std::string missing = {}; // the file the error stream names first
  } cases[] = {
      {"missing area definition", cnf, removing("SYSTEM3.BBS"),
       indexed + "\nArea 3 does not exist! Check confiuration file.  Abort!\n\n", 1,
       "SYSTEM3.BBS"},
      {"missing MAIL.SYS", cnf, removing("MAIL.SYS"),
       indexed + "\nCould not find MAIL.SYS.  Abort!\n\n", 1, "MAIL.SYS"},
      {"missing user file", cnf, removing("USERS.BBS"),
       configured + "\nCreating the user index :   USERS.BBS not found. Abort!\n", 3,
       "USERS.BBS"},
      {"over-long path in the configuration",
       "path " + std::string(40, 'p') + "\r\n" + cnf, [](const ScratchDir&) {},
       startOfRun() +
           "Compiling configuration table :   \b\b\b001"
           "\nQUILLBOX.CNF line 1 (path): the text is longer than 39 characters."
           "  Abort!\n",
       3},
      {"over-long message directory", cnf,
       [](const ScratchDir& dir) { writeAreaDefinition(dir, 4, std::string(40, 'M')); },
       indexed + "\nThe message directory in SYSTEM4.BBS is longer than 39 characters."
                 "  Abort!\n\n",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeSmallBoard(dir, c.cnf);
    dir.write("QUILLBOX.CTL", std::string(700, 'c'));
    dir.write("USERBASE.CTL", std::string(44, 'u'));
    dir.write("QUILLBOX.DAT", "  Sysop\tx\r\n");
    c.spoil(dir);
    auto before = snapshot(dir);
    RunResult run = runQuillbox(dir, {"compile"});
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
    std::string named = c.missing.empty()
                            ? ""
                            : fileErrorLine("quillbox", dir, c.missing, c.missing,
                                            "No such file or directory");
    EXPECT_EQ(run.err, named + (c.status == 3 ? "\nAbnormal program termination\n" : ""));
    EXPECT_EQ(snapshot(dir), before);
  }
}

// A state file that is a link to what is no regular file is not replaced: a FIFO that
// the link names stays one, and the run ends naming the link.
TEST(Compile, AStateFileLinkedToWhatIsNoFileIsRefused) {
  ScratchDir dir;
  writeSmallBoard(dir, "areas 1,2,3,4\r\nusers USERS.BBS\r\n");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("pipe", dir / "USERBASE.CTL");
  RunResult run = runQuillbox(dir, {"compile"});
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.out.ends_with("\nCould not create USERBASE.CTL.  Abort!\n\n"))
      << run.out;
  EXPECT_EQ(run.err, fileErrorLine("quillbox", dir, "USERBASE.CTL", "USERBASE.CTL",
                                   "a symbolic link to what is no regular file") +
                         "\nAbnormal program termination\n");
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe"));
  EXPECT_FALSE(dir.exists("QUILLBOX.CTL"));
}

// A user file long enough that the run is still busy when the interrupt comes.
TEST(Compile, InterruptEndsTheRunAndLeavesTheOldFilesWhole) {
  ScratchDir dir;
  writeSmallBoard(dir, kFullCnf);
  std::vector<std::string> users;
  users.reserve(65535);
  for (int i = 0; i < 65535; ++i)
    users.push_back("User " + std::to_string(65535 - i));
  writeUserFile(dir, "USERS.BBS", users);
  dir.write("QUILLBOX.CTL", std::string(700, 'c'));
  dir.write("USERBASE.CTL", std::string(44, 'u'));
  auto before = snapshot(dir);
  RunResult run =
      runAndInterrupt(QUILLBOX_BIN, {"compile"}, dir.path(), "Creating the user index");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      run.out.ends_with("\n\nQuillbox 2.06!\n"
                        "Copyright (c) the Quillbox authors. All rights reserved.\n"
                        "Abnormal program termination. Operator pressed Cntrl-C\n\n"))
      << run.out.substr(0, 400);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(snapshot(dir), before); // no temporary file, no file touched
}

} // namespace
} // namespace qb::test
