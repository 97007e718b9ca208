// Power cuts at every sync, rename, link and removal of a compile, an update and a
// notice, each disk rebuilt from the run's logged file calls under the model of
// powercut.h, and then the next run of the same program on it. Whatever the moment and
// whatever reached the disk of what may or may not have, no message is lost, torn or
// left empty, the state files are all of one run, the notices of one caller or none,
// and the next run leaves no temporary and ends where an uninterrupted run ends, but
// for the one duplicate allowed: a forwarded copy made twice. QB_POWERCUT_SEEDS sets how
// many times each cut is tried with other choices (`make powercut` tries many).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/quillbox/runboard.h"
#include "tests/safety/killedboard.h"
#include "tests/safety/powercut.h"
#include "tests/safety/safetyboard.h"

namespace qb::test {
namespace {

// Two rounds of new mail, two of each rule's messages in one run, and one more that is
// moved with no kept source behind it, whose mark would sync the area's directory: its
// source's removal is made durable by the run's sync before the commit.
void compiledBoardWithNewMail(const ScratchDir& dir) {
  writeRuleBoard(dir);
  EXPECT_EQ(runQuillbox(dir, {"compile"}).status, 0);
  addRoundOfMail(dir, 1);
  addRoundOfMail(dir, 2);
  writeMessage(dir, "MSGS/1/15.msg",
               makeHeader("Fred", "Mary Major", kAttrPrivate, "moved last"),
               "Text of the moved one\r\n");
  writeMessage(dir, "MSGS/1/16.msg",
               makeHeader("Fred", "Jane Doe", kAttrPrivate, "after"),
               "Text behind it\r\n");
}

const Scenario kScenarios[] = {
    {"compile", compiledBoardWithNewMail, QUILLBOX_BIN, {"compile"}},
    {"update", compiledBoardWithNewMail, QUILLBOX_BIN, {"update"}},
    {"quillnote",
     [](const ScratchDir& dir) {
       writeRuleBoard(dir);
       EXPECT_EQ(runQuillbox(dir, {"compile"}).status, 0);
       dir.write("QUILLBOX.DAT", "  Jane Doe\tcalled\r\n");
       dir.write("QUILLBOX.BBS", "the notice of the caller before");
       dir.write("QUILLBOX.GBS", "his colour notice, from a configuration with colours");
     },
     QUILLNOTE_BIN,
     {}},
};

unsigned seeds() {
  const char* text = std::getenv("QB_POWERCUT_SEEDS");
  int n = text ? std::atoi(text) : 0;
  return n > 0 ? static_cast<unsigned>(n) : 2u;
}

// The name that the rule board's alias pair switches away from, in a message's
// addressee (the 36 bytes behind the author's).
bool addressedToAlias(const std::string& message) {
  return message.size() >= 72 && message.substr(36, 7) == std::string("Johnny\0", 7);
}

// The messages that the next run left addressed to the alias: after an uninterrupted
// run there are none.
size_t unswitched(const ScratchDir& dir) {
  size_t found = 0;
  for (const auto& [name, content] : messageFiles(dir))
    found += addressedToAlias(content) ? 1 : 0;
  return found;
}

TEST(PowerCuts, LeaveNothingLostTornOrMixed) {
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.what);
    ScratchDir reference;
    scenario.prepare(reference);
    auto before = boardFiles(reference);
    RunLog log = loggedRun(scenario.program, scenario.args, reference);
    auto after = boardFiles(reference);
    ASSERT_EQ(unswitched(reference), 0u);
    std::vector<size_t> cuts = cutPoints(log);
    ASSERT_GT(cuts.size(), 1u) << "no call was logged";
    size_t disks = 0;
    size_t duplicates = 0;
    size_t disksWithDuplicates = 0;
    for (unsigned seed = 1; seed <= seeds(); ++seed) {
      std::mt19937 random(seed);
      for (size_t cut : cuts) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", cut before call " +
                     std::to_string(cut) + " of " + std::to_string(log.calls.size()));
        ScratchDir disk;
        buildCutDisk(log, cut, CutModel{}, random, disk);
        ++disks;
        checkKilledBoard(before, after, boardFiles(disk));
        RunResult next = runProgram(scenario.program, scenario.args, disk.path());
        EXPECT_EQ(next.status, 0) << next.out << next.err;
        EXPECT_EQ(leftovers(disk), std::vector<std::string>{});
        if (messageFiles(disk).size() != messageFiles(reference).size()) {
          duplicates += checkDuplicates(disk, after);
          ++disksWithDuplicates;
          if (HasFailure())
            return;
          continue;
        }
        EXPECT_EQ(boardDifference(boardFiles(disk), after), "");
        if (HasFailure())
          return; // one disk's findings say it; the same fault on every later one does
                  // not // one disk's findings say it; the same fault on every later one
                  // does not
      }
    }
    std::cout << scenario.what << ": " << disks << " disks, " << disksWithDuplicates
              << " with copies made twice (" << duplicates << " copies)\n";
    RecordProperty(std::string(scenario.what) + "_disks", static_cast<int>(disks));
    RecordProperty(std::string(scenario.what) + "_duplicates",
                   static_cast<int>(duplicates));
  }
}

// The same cuts of an update, as if the run had not pushed its changes to the disk
// before its commit: some disk then holds the new state files beside a message whose
// alias switch was lost, and the next update, which takes the area as scanned past it,
// leaves that message addressed to the alias.
TEST(PowerCuts, WithoutTheSyncBeforeTheCommitASwitchIsLost) {
  const Scenario& update = kScenarios[1];
  ScratchDir reference;
  update.prepare(reference);
  RunLog log = loggedRun(update.program, update.args, reference);
  size_t lost = 0;
  size_t disks = 0;
  CutModel withoutSyncs;
  withoutSyncs.ignoreFileSystemSyncs = true;
  for (unsigned seed = 1; seed <= seeds(); ++seed) {
    std::mt19937 random(seed);
    for (size_t cut : cutPoints(log)) {
      ScratchDir disk;
      buildCutDisk(log, cut, withoutSyncs, random, disk);
      ++disks;
      EXPECT_EQ(runProgram(update.program, update.args, disk.path()).status, 0);
      lost += unswitched(disk) > 0 ? 1 : 0;
    }
  }
  std::cout << "without the sync: " << lost << " of " << disks
            << " disks keep a message addressed to the alias\n";
  EXPECT_GT(lost, 0u);
}

} // namespace
} // namespace qb::test
