// The benchmark's own parts: the synthetic boards are what the table says they are,
// and a smoke run of the runner gets through every row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/boardshape.h"
#include "records/logonrecord.h"
#include "records/userbasereader.h"
#include "tests/support/board.h"
#include "tests/support/testsupport.h"

namespace {

using qb::MailEntry;
using qb::test::RunResult;
using qb::test::ScratchDir;
using namespace qb::bench;

// USERBASE.CTL read whole: the general entries and each user's.
struct Base {
  std::vector<MailEntry> general;
  std::vector<std::pair<std::string, std::vector<MailEntry>>> users;
};

Base baseOf(const std::string& bytes) {
  std::vector<uint8_t> raw = qb::test::asBytes(bytes);
  qb::SpanSource source{raw};
  qb::UserBaseReader reader(source);
  Base base;
  base.general = *reader.entries();
  while (auto record = reader.nextUser())
    base.users.emplace_back(std::string(record->name.text()), *reader.entries());
  return base;
}

std::vector<MailEntry> entriesOf(const Base& base, const std::string& name) {
  for (const auto& [user, entries] : base.users)
    if (user == name)
      return entries;
  return {};
}

bool holds(const std::vector<MailEntry>& entries, MailEntry wanted) {
  return std::find(entries.begin(), entries.end(), wanted) != entries.end();
}

// Three areas of 180 messages: area 1 is the netmail area, scanned last.
TEST(SyntheticBoard, EveryRuleFiresAndTheBoardThenStaysAsItIs) {
  ScratchDir dir;
  RunResult made = qb::test::runProgram(
      GENBOARD_BIN, {dir.path().string(), "3", "180", "20"}, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  std::string caller = qb::callerNameOf(dir.read(std::string(kLogonFile)));
  ASSERT_FALSE(caller.empty());

  RunResult compiled = qb::test::runProgram(QUILLBOX_BIN, {"compile"}, dir.path());
  ASSERT_EQ(compiled.status, 0) << compiled.out;
  std::string firstBase = dir.read("USERBASE.CTL");
  Base base = baseOf(firstBase);

  // General mail and the caller's mail: message 1 and message 2 of each area.
  EXPECT_EQ(base.general, (std::vector<MailEntry>{{0, 1, 0}, {2, 1, 0}, {1, 1, 0}}));
  EXPECT_EQ(entriesOf(base, caller),
            (std::vector<MailEntry>{{0, 2, 1}, {2, 2, 1}, {1, 2, 1}}));
  // Alert (message 3 to the watched name) and alias (message 53) both reach the sysop,
  // and the pair of aliases gives message 53 back its own addressee.
  std::vector<MailEntry> sysop = entriesOf(base, std::string(kSysop));
  EXPECT_TRUE(holds(sysop, {0, 3, 1}));
  EXPECT_TRUE(holds(sysop, {0, 53, 0}));
  EXPECT_EQ(qb::test::readHeader(dir, "MSGS/AREA0/53.MSG").toName.text(), kSysop);
  // Forwarding: message 77 of area 0 moved into the netmail area, 177 kept and marked.
  EXPECT_FALSE(dir.exists("MSGS/AREA0/77.MSG"));
  EXPECT_EQ(qb::test::readHeader(dir, "MSGS/NET/181.msg").toName.text(), kMovedName);
  EXPECT_NE(qb::test::readHeader(dir, "MSGS/AREA0/177.MSG").attribute & qb::kAttrReceived,
            0);

  // The rules that change the board have done so: the next compile, which the
  // benchmark times, finds nothing more to change.
  RunResult again = qb::test::runProgram(QUILLBOX_BIN, {"compile"}, dir.path());
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(dir.read("USERBASE.CTL"), firstBase);
  EXPECT_EQ(dir.list("MSGS/NET").size(), 185u); // 180, four copies, DIR.BBS
}

// Every message of the switched board has its header rewritten by a compile, and
// genboard run again addresses them to the alias again, for the next timed compile.
TEST(SyntheticBoard, ASwitchedBoardIsRewrittenEveryTime) {
  ScratchDir dir;
  auto generate = [&] {
    RunResult made = qb::test::runProgram(
        GENBOARD_BIN, {"--switched", dir.path().string(), "4"}, dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
  };
  for (int round = 0; round < 2; ++round) {
    generate();
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(qb::test::readHeader(dir, "MSGS/AREA0/" + std::to_string(n) + ".MSG")
                    .toName.text(),
                kAliasedName);
    RunResult compiled = qb::test::runProgram(QUILLBOX_BIN, {"compile"}, dir.path());
    ASSERT_EQ(compiled.status, 0) << compiled.out;
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(qb::test::readHeader(dir, "MSGS/AREA0/" + std::to_string(n) + ".MSG")
                    .toName.text(),
                kSysop);
  }
}

TEST(Benchmark, QuickRunGetsThroughEveryRow) {
  ScratchDir dir;
  RunResult run = qb::test::runProgram(
      QBBENCH_BIN, {"--quick", "--work", dir.path().string()}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  size_t rows = 0;
  for (size_t at = run.out.find("\n| 1"); at != std::string::npos;
       at = run.out.find("\n| 1", at + 1))
    ++rows;
  // The logon in DOSBox is a row of its own where DOSBox is there, and said to be left
  // out where it is not.
  bool dosRow = run.out.find("| logon in DOSBox") != std::string::npos;
  EXPECT_EQ(rows, dosRow ? 8u : 7u) << run.out;
  if (!dosRow) {
    EXPECT_NE(run.err.find("the DOSBox logon is left out"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(dir.exists("TABLE.md"));
}

} // namespace
