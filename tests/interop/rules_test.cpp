// Small boards for each rule that Quillbox and a tosser share: the tosser numbers new
// messages above the highest, a pack renumbers an area, and Quillbox must neither
// miss a message nor list one for the wrong reason. Each runs the real program.
#include <gtest/gtest.h>

#include <filesystem>

#include "records/areascan.h"
#include "tests/interop/basecheck.h"
#include "tests/support/board.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

const std::string kCnf = "areas 1,2,3\r\n"
                         "users USERS.BBS\r\n"
                         "general Sysop,All\r\n"
                         "netmail Mary Major,100/7,NOCRASH,MOVE\r\n";

const ListingRules kRules{
    {{1, "MSGS/1/"}, {2, "MSGS/NET/"}, {3, "MSGS/3/"}}, {}, {{"Sysop", "All"}}};

const std::string kDate = "22 Dec 26  01:00:00";

class Rules : public ::testing::Test {
protected:
  ScratchDir dir;

  void SetUp() override {
    dir.write("QUILLBOX.CNF", kCnf);
    writeAreaDefinition(dir, 1, "MSGS\\1\\");
    writeAreaDefinition(dir, 2, "MSGS\\NET\\", kAreaMatrix);
    writeAreaDefinition(dir, 3, "MSGS\\3\\");
    writeMailSys(dir, "MSGS\\NET\\", 250, 15);
    writeUserFile(dir, "USERS.BBS", {"John Smith", "Jane Doe", "Mary Major", "Sysop"});
    fs::create_directories(dir / "MSGS/NET");
    fs::create_directories(dir / "MSGS/3");
  }
  void put(std::string_view relative, std::string_view from, std::string_view to,
           uint16_t attribute = 0, std::string_view subject = "Subject",
           std::string_view date = kDate) {
    writeMessage(dir, relative, makeHeader(from, to, attribute, subject, date),
                 std::string("Hi\r\0", 4));
  }
  // What a pack does: the file takes the lower number, everything else stays.
  void renumber(std::string_view from, std::string_view to) {
    fs::rename(dir / from, dir / to);
  }
  RunResult run(std::string_view command) {
    RunResult result = runProgram(QUILLBOX_BIN, {std::string(command)}, dir.path());
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.err, "");
    return result;
  }
  StoredBase base() const { return readStoredBase(dir.read("USERBASE.CTL")); }
  void expectEveryEntryHolds() const {
    EXPECT_EQ(entriesThatDoNotHold(dir, base(), kRules), std::vector<std::string>{});
  }
};

bool saysArea(const RunResult& result, std::string_view line) {
  return result.out.find("\r\x1b[K\r" + std::string(line) + " :    ") !=
         std::string::npos;
}

// A tosser that numbers its next message highest + 1 reuses the number of a top
// message that was deleted; a new message to the same addressee is still examined.
TEST_F(Rules, ANewMessageUnderAReusedTopNumberIsExamined) {
  struct Case {
    const char* what;
    bool keepAreaScan;
    const char* line;
    uint16_t flags; // of John's entry for message 3 afterwards
  } cases[] = {
      {"with AREASCAN.CTL", true, "Recompiling area  1", kAttrPrivate},
      {"without it the stored addressee alone decides, as before", false,
       "Updating area  1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir.path()))
      fs::remove_all(entry.path());
    SetUp();
    put("MSGS/1/2.msg", "Fred", "John Smith");
    put("MSGS/1/3.msg", "Fred", "John Smith", 0, "First");
    run("compile");
    ASSERT_TRUE(dir.exists("AREASCAN.CTL"));
    fs::remove(dir / "MSGS/1/3.msg");
    put("MSGS/1/3.msg", "Ann", "John Smith", kAttrPrivate, "Second",
        "23 Dec 26  09:30:00");
    if (!c.keepAreaScan)
      fs::remove(dir / "AREASCAN.CTL");
    RunResult update = run("update");
    EXPECT_TRUE(saysArea(update, c.line)) << update.out;
    EXPECT_EQ(base(), (StoredBase{{}, {{"John Smith", {{1, 2, 0}, {1, 3, c.flags}}}}}));
  }
}

TEST_F(Rules, MovingTheLastMessageAwayLeavesUpdatesAsUpdates) {
  put("MSGS/1/2.msg", "Fred", "John Smith");
  put("MSGS/1/3.msg", "Fred", "Mary Major");
  put("MSGS/NET/5.msg", "Far Away", "Sysop");
  run("compile");
  EXPECT_EQ(dir.list("MSGS/1"), std::vector<std::string>{"2.msg"});
  EXPECT_EQ(dir.list("MSGS/NET"), (std::vector<std::string>{"5.msg", "6.msg"}));
  StoredBase compiled = base();
  EXPECT_EQ(compiled, (StoredBase{{},
                                  {{"John Smith", {{1, 2, 0}}},
                                   {"Mary Major", {{2, 6, kAttrPrivate}}},
                                   {"Sysop", {{2, 5, 0}}}}}));
  std::string control = dir.read("QUILLBOX.CTL");
  ASSERT_FALSE(control.empty());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    RunResult update = run("update");
    EXPECT_TRUE(saysArea(update, "Updating area  1")) << update.out;
    EXPECT_EQ(update.out.find("Recompiling"), std::string::npos);
    EXPECT_EQ(update.out.find("\b\b\b\b"), std::string::npos) << "nothing examined";
    EXPECT_EQ(base(), compiled);
    EXPECT_EQ(dir.read("QUILLBOX.CTL"), control);
  }
  // The tosser's next message takes number 3 again, and is forwarded like the first.
  put("MSGS/1/3.msg", "Fred", "Mary Major", 0, "Again", "23 Dec 26  09:30:00");
  RunResult update = run("update");
  EXPECT_NE(update.out.find("\b\b\b\b0003 Forwarding.. "), std::string::npos)
      << update.out;
  EXPECT_EQ(dir.list("MSGS/NET"), (std::vector<std::string>{"5.msg", "6.msg", "7.msg"}));
  expectEveryEntryHolds();
}

// 2 and 3 are read and deleted, and a pack moves Jane's private 4 under John's old 2
// and John's 5 under the general message's old 3.
TEST_F(Rules, AfterAPackNoEntryNamesAnotherMessage) {
  put("MSGS/1/2.msg", "Fred", "John Smith");
  put("MSGS/1/3.msg", "Sysop", "All");
  put("MSGS/1/4.msg", "Fred", "Jane Doe", kAttrPrivate);
  put("MSGS/1/5.msg", "Fred", "John Smith");
  put("MSGS/3/1.msg", "Sysop", "All");
  run("compile");
  EXPECT_EQ(base(), (StoredBase{{{1, 3, 0}, {3, 1, 0}},
                                {{"Jane Doe", {{1, 4, kAttrPrivate}}},
                                 {"John Smith", {{1, 2, 0}, {1, 5, 0}}}}}));
  fs::remove(dir / "MSGS/1/2.msg");
  fs::remove(dir / "MSGS/1/3.msg");
  renumber("MSGS/1/4.msg", "MSGS/1/2.msg");
  renumber("MSGS/1/5.msg", "MSGS/1/3.msg");
  EXPECT_EQ(entriesThatDoNotHold(dir, base(), kRules),
            (std::vector<std::string>{"general 1/3: to John Smith from Fred",
                                      "Jane Doe 1/4: no such message",
                                      "John Smith 1/2: to Jane Doe from Fred",
                                      "John Smith 1/5: no such message"}));

  RunResult update = run("update");
  EXPECT_TRUE(saysArea(update, "Recompiling area  1")) << update.out;
  EXPECT_TRUE(saysArea(update, "Updating area  3")) << update.out;
  EXPECT_EQ(base(), (StoredBase{{{3, 1, 0}},
                                {{"Jane Doe", {{1, 2, kAttrPrivate}}},
                                 {"John Smith", {{1, 3, 0}}}}}));
  expectEveryEntryHolds();
}

// A run that ends between QUILLBOX.CTL and AREASCAN.CTL leaves the older AREASCAN.CTL
// beside the newer QUILLBOX.CTL. Its record of area 1 still names the number stored
// for it, but describes the message that stood there before: it is not used.
TEST_F(Rules, AnAreaScanFileOfAnotherControlFileIsNotUsed) {
  put("MSGS/1/2.msg", "Fred", "John Smith");
  put("MSGS/1/3.msg", "Fred", "John Smith", 0, "First");
  run("compile");
  std::string older = dir.read("AREASCAN.CTL");
  fs::remove(dir / "MSGS/1/3.msg");
  put("MSGS/1/3.msg", "Ann", "John Smith", 0, "Second", "23 Dec 26  09:30:00");
  put("MSGS/3/1.msg", "Fred", "Jane Doe");
  EXPECT_TRUE(saysArea(run("update"), "Recompiling area  1"));
  auto newer = decodeAreaScanFile(asBytes(dir.read("AREASCAN.CTL")));
  ASSERT_TRUE(newer);
  ASSERT_EQ(newer->areas.size(), 3u);
  EXPECT_EQ(newer->areas[0].lastMsgNumber, 3);
  EXPECT_EQ((std::pair{newer->areas[1].area, newer->areas[1].lastMsgNumber}),
            (std::pair<int16_t, uint16_t>{3, 1}));

  dir.write("AREASCAN.CTL", older);
  EXPECT_TRUE(saysArea(run("update"), "Updating area  1"));
  dir.write("AREASCAN.CTL", "not an area scan file");
  EXPECT_TRUE(saysArea(run("update"), "Updating area  1"));
}

} // namespace
} // namespace qb::test
