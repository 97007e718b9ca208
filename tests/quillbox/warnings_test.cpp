// The warnings of compile and update, end to end: each is one line on the error
// stream, the run that warned ends with their sum there, and the console's bytes are
// those of the same run without the fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/quillbox/runboard.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

const std::string kCnf = "areas 1,2,3,4\r\nusers USERS.BBS\r\n";

// The Linux path of a file of the board, as the warnings name it.
std::string linuxPath(const ScratchDir& dir, std::string_view relative) {
  return (fs::canonical(dir.path()) / relative).string();
}

// Two boards alike but for the fault, and the same command run on each.
struct Boards {
  ScratchDir faulty;
  ScratchDir sound;
  RunResult faultyRun;
  RunResult soundRun;

  Boards(const std::function<void(const ScratchDir&)>& make,
         const std::function<void(const ScratchDir&)>& spoil,
         const std::function<void(const ScratchDir&)>& mend,
         const std::string& command = "compile") {
    make(faulty);
    make(sound);
    spoil(faulty);
    mend(sound);
    faultyRun = runQuillbox(faulty, {command});
    soundRun = runQuillbox(sound, {command});
  }
};

TEST(Warnings, AMissingMessageDirectory) {
  ScratchDir dir;
  writeSmallBoard(dir, kCnf);
  fs::remove_all(dir / "MSGS/4");
  RunResult run = runQuillbox(dir, {"compile"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "quillbox: area 4: the message directory MSGS\\4\\ (" +
                         linuxPath(dir, "MSGS/4/") +
                         ") does not exist\n"
                         "quillbox: 1 warning\n");
  // An update meets it again; an empty directory is no fault.
  EXPECT_EQ(runQuillbox(dir, {"update"}).err, run.err);
  fs::create_directory(dir / "MSGS/4");
  EXPECT_EQ(runQuillbox(dir, {"compile"}).err, "");

  Boards boards([](const ScratchDir& d) { writeSmallBoard(d, kCnf); },
                [](const ScratchDir& d) { fs::remove_all(d / "MSGS/4"); },
                [](const ScratchDir& d) { fs::remove(d / "MSGS/4/DIR.BBS"); });
  EXPECT_EQ(boards.faultyRun.out, boards.soundRun.out);
  EXPECT_EQ(boards.soundRun.err, "");
}

TEST(Warnings, AnUnmappedDriveLetterOnceForEveryTextThatNamesIt) {
  auto make = [](const ScratchDir& d) {
    writeSmallBoard(d, kCnf);
    writeAreaDefinition(d, 3, "c:\\MSGS\\3\\", kAreaEcho);
    writeAreaDefinition(d, 4, "C:\\MSGS\\4\\");
    writeMessage(d, "MSGS/4/1.MSG", makeHeader("Sysop", "John Smith"));
  };
  Boards boards(
      make, [](const ScratchDir&) {},
      [](const ScratchDir& d) { fs::create_directory_symlink(".", d / "Drive_C"); });
  EXPECT_EQ(boards.faultyRun.status, 0);
  // The scan order is 1, 4, 3, 2: area 4 names the drive first.
  EXPECT_EQ(boards.faultyRun.err,
            "quillbox: drive C: is not mapped (no entry drive_c in the board's "
            "directory): area 4's message directory C:\\MSGS\\4\\ is read as /MSGS/4/\n"
            "quillbox: area 4: the message directory C:\\MSGS\\4\\ (/MSGS/4/) does not "
            "exist\n"
            "quillbox: area 3: the message directory c:\\MSGS\\3\\ (/MSGS/3/) does not "
            "exist\n"
            "quillbox: 3 warnings\n");
  EXPECT_EQ(boards.soundRun.err, "");
  // The run goes on as it always did: the areas scan as empty.
  std::string sound = boards.soundRun.out;
  ASSERT_NE(sound.find("\b\b\b\b0001"), std::string::npos);
  EXPECT_EQ(boards.faultyRun.out, sound.erase(sound.find("\b\b\b\b0001"), 8));
}

// A failure after a warning: the warning, the failure's file and reason, the sum, then
// the abnormal end's own line.
TEST(Warnings, TheSumComesBeforeTheClosingLineOfAnAbnormalEnd) {
  ScratchDir dir;
  writeSmallBoard(dir, "areas 1\r\nusers D:\\USERS.BBS\r\n");
  RunResult run = runQuillbox(dir, {"compile"});
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.out.ends_with("D:\\USERS.BBS not found. Abort!\n")) << run.out;
  EXPECT_EQ(run.err, "quillbox: drive D: is not mapped (no entry drive_d in the board's "
                     "directory): the user file D:\\USERS.BBS is read as /USERS.BBS\n"
                     "quillbox: D:\\USERS.BBS (/USERS.BBS): No such file or directory\n"
                     "quillbox: 1 warning\n"
                     "\nAbnormal program termination\n");
}

TEST(Warnings, ABlankAfterACommaAndAMistypedName) {
  auto make = [](const ScratchDir& d) {
    writeSmallBoard(d, "");
    writeMessage(d, "MSGS/1/1.msg", makeHeader("Fred", "Johnny"));
  };
  Boards boards(
      make,
      [](const ScratchDir& d) {
        d.write("QUILLBOX.CNF", kCnf + "alias Johnny, john smith\r\n"
                                       "alert Jane Do,Chess Club\r\n");
      },
      [](const ScratchDir& d) {
        d.write("QUILLBOX.CNF", kCnf + "alias Johnny,john smith\r\n"
                                       "alert Jane Doe,Chess Club\r\n");
      });
  EXPECT_EQ(
      boards.faultyRun.err,
      "quillbox: QUILLBOX.CNF line 3 (alias): the second name \" john smith\" "
      "begins with a blank\n"
      "quillbox: QUILLBOX.CNF line 4 (alert): the first name \"Jane Do\" is no user "
      "of the board, so nobody is told of the messages to \"Chess Club\" (did you "
      "mean \"Jane Doe\"?)\n"
      "quillbox: 2 warnings\n");
  EXPECT_EQ(boards.soundRun.err, "");
  EXPECT_EQ(boards.faultyRun.out, boards.soundRun.out);
  // The name is taken as it stands, blank and all: John does not get the message.
  EXPECT_EQ(readHeader(boards.faulty, "MSGS/1/1.msg").toName.text(), " john smith");
  EXPECT_EQ(readAnyCase(boards.faulty, "USERBASE.CTL"), baseHeaderBytes(0, 0));
}

TEST(Warnings, AMessageThatCannotBeOpenedForWriting) {
  auto make = [](const ScratchDir& d) {
    writeSmallBoard(d, kCnf);
    writeMessage(d, "MSGS/1/1.msg", makeHeader("Fred", "john smith"));
    writeMessage(d, "MSGS/1/3.msg", makeHeader("Fred", "john smith"));
  };
  // Something that is no message file stands where message 2 would be: the scan passes
  // it over as it passes over a gap, and says so.
  Boards boards(
      make, [](const ScratchDir& d) { fs::create_directory(d / "MSGS/1/2.MSG"); },
      [](const ScratchDir&) {});
  EXPECT_EQ(boards.faultyRun.err, "quillbox: MSGS\\1\\2.msg (" +
                                      linuxPath(boards.faulty, "MSGS/1/2.MSG") +
                                      "): Is a directory; the scan passes the message "
                                      "over\n"
                                      "quillbox: 1 warning\n");
  EXPECT_EQ(boards.soundRun.err, "");
  EXPECT_EQ(boards.faultyRun.out, boards.soundRun.out);

  // Many of one area that fail alike are told once, with a count, not a line each.
  Boards many(
      make,
      [](const ScratchDir& d) {
        writeMessage(d, "MSGS/1/7.msg", makeHeader("Fred", "john smith"));
        for (const char* name : {"2.MSG", "4.msg", "5.msg", "6.MSG"})
          fs::create_directory(d / "MSGS/1" / name);
      },
      [](const ScratchDir& d) {
        writeMessage(d, "MSGS/1/7.msg", makeHeader("Fred", "john smith"));
      });
  EXPECT_EQ(many.faultyRun.err, "quillbox: MSGS\\1\\2.msg (" +
                                    linuxPath(many.faulty, "MSGS/1/2.MSG") +
                                    "): Is a directory; the scan passes the message "
                                    "over\n"
                                    "quillbox: area 1: 3 more messages passed over for "
                                    "the same reason (Is a directory)\n"
                                    "quillbox: 2 warnings\n");
  EXPECT_EQ(many.faultyRun.out, many.soundRun.out);
}

} // namespace
} // namespace qb::test
