// Runs killed at every call that changes the disk: each write, sync, rename, link and
// removal of a compile, an update and a notice. Whatever the moment, no message is
// lost, torn or left empty, the state files are all of one run, no notice of an
// earlier caller is left, and the next run leaves no temporary and ends where an
// uninterrupted run ends. The one difference allowed is a forwarded copy made twice,
// when the kill came after the copy was in place and before its source was marked or
// deleted; those are counted. Where received messages are not listed, a kill after a
// kept source was marked received and before its run's commit leaves that source
// unlisted for its addressee until his next refresh, which drops it anyway; those are
// counted too.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "tests/quillbox/runboard.h"
#include "tests/safety/killedboard.h"
#include "tests/safety/safetyboard.h"
#include "tests/safety/tracedrun.h"

namespace qb::test {
namespace {

void compiledBoard(const ScratchDir& dir) {
  writeRuleBoard(dir);
  EXPECT_EQ(runQuillbox(dir, {"compile"}).status, 0);
}

void compiledBoardHidingReceived(const ScratchDir& dir) {
  writeRuleBoard(dir);
  std::string cnf = dir.read("QUILLBOX.CNF");
  cnf.replace(cnf.find("rmsgs display"), 13, "rmsgs nodisplay");
  dir.write("QUILLBOX.CNF", cnf);
  EXPECT_EQ(runQuillbox(dir, {"compile"}).status, 0);
}

// The caller whose forwarded mail is kept, calling: his refresh drops what is marked
// received when received messages are not listed.
void keptMailsAddresseeCalls(const ScratchDir& dir) {
  dir.write("QUILLBOX.DAT", "  Bill Bond\tcalled\r\n");
  EXPECT_EQ(runQuillbox(dir, {"update"}).status, 0);
}

const Scenario kScenarios[] = {
    {"compile",
     [](const ScratchDir& dir) {
       compiledBoard(dir);
       addRoundOfMail(dir, 1);
     },
     QUILLBOX_BIN,
     {"compile"}},
    {"update",
     [](const ScratchDir& dir) {
       compiledBoard(dir);
       addRoundOfMail(dir, 1);
     },
     QUILLBOX_BIN,
     {"update"}},
    {"update, received messages not listed",
     [](const ScratchDir& dir) {
       compiledBoardHidingReceived(dir);
       addRoundOfMail(dir, 1);
     },
     QUILLBOX_BIN,
     {"update"},
     true},
    {"quillnote",
     [](const ScratchDir& dir) {
       compiledBoard(dir);
       dir.write("QUILLBOX.DAT", "  Jane Doe\tcalled\r\n");
       dir.write("QUILLBOX.BBS", "the notice of the caller before");
       dir.write("QUILLBOX.GBS", "his colour notice, from a configuration with colours");
     },
     QUILLNOTE_BIN,
     {}},
};

// The last quoted path among a call's arguments.
std::string lastPath(const std::string& arguments) {
  size_t end = arguments.rfind('"');
  size_t start = end == std::string::npos ? end : arguments.rfind('"', end - 1);
  return start == std::string::npos ? "" : arguments.substr(start + 1, end - start - 1);
}

// The calls after which a kill may leave a forwarded copy twice: from the copy's link
// into the netmail directory to the call that marks or deletes its source.
std::set<size_t> duplicateWindows(const std::vector<TracedCall>& calls) {
  std::set<size_t> window;
  bool open = false;
  for (size_t i = 0; i < calls.size(); ++i) {
    std::string path = lastPath(calls[i].arguments);
    if (calls[i].name == "link" && path.starts_with("MSGS/NET/")) {
      open = true;
      continue;
    }
    if (!open)
      continue;
    window.insert(i);
    bool source =
        path.starts_with("MSGS/1/") && path.find(".quillbox-") == std::string::npos;
    if ((calls[i].name == "unlink" || calls[i].name == "rename") && source)
      open = false;
  }
  return window;
}

// The calls after which a kill leaves a kept source marked received without the state
// files of its run: from the rename that marks it to the one that puts the commit
// record in place (after which the next run completes the commit).
std::set<size_t> receivedMarkWindows(const std::vector<TracedCall>& calls) {
  std::set<size_t> window;
  bool open = false;
  for (size_t i = 0; i < calls.size(); ++i) {
    std::string path = lastPath(calls[i].arguments);
    if (open)
      window.insert(i);
    if (calls[i].name == "rename" && path.starts_with("MSGS/1/"))
      open = true;
    else if (calls[i].name == "rename" && path == ".quillbox-commit")
      open = false;
  }
  return window;
}

TEST(KilledRuns, LeaveNothingLostTornOrMixed) {
  if (installedStrace().empty())
    GTEST_SKIP() << "strace is not installed";
  ASSERT_EQ(straceProblem(), "");
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.what);
    ScratchDir reference;
    scenario.prepare(reference);
    auto before = boardFiles(reference);
    std::vector<TracedCall> calls =
        changingCalls(scenario.program, scenario.args, reference.path());
    auto after = boardFiles(reference);
    ASSERT_FALSE(calls.empty());
    std::set<size_t> window = duplicateWindows(calls);
    std::set<size_t> markWindow;
    std::map<std::string, std::string> afterRefresh;
    if (scenario.receivedHidden) {
      markWindow = receivedMarkWindows(calls);
      ASSERT_FALSE(markWindow.empty());
      ScratchDir refreshed;
      copyBoard(reference, refreshed);
      keptMailsAddresseeCalls(refreshed);
      afterRefresh = boardFiles(refreshed);
    }
    std::map<std::string, int> seen;
    size_t duplicates = 0;
    size_t unlisted = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      int nth = ++seen[calls[i].name];
      SCOPED_TRACE(calls[i].name + " #" + std::to_string(nth) + " (" +
                   calls[i].arguments + ")");
      ScratchDir dir;
      scenario.prepare(dir);
      RunResult killed = runStoppedAt(calls[i].name, nth, "KILL", scenario.program,
                                      scenario.args, dir.path());
      ASSERT_EQ(killed.status, 128 + 9) << killed.err;
      checkKilledBoard(before, after, boardFiles(dir));
      RunResult next = runProgram(scenario.program, scenario.args, dir.path());
      EXPECT_EQ(next.status, 0) << next.out << next.err;
      EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
      if (window.contains(i) &&
          messageFiles(dir).size() != messageFiles(reference).size()) {
        EXPECT_EQ(checkDuplicates(dir, after), 1u) << "a kill leaves one copy twice";
        ++duplicates;
        continue;
      }
      if (markWindow.contains(i) && boardFiles(dir) != after) {
        // The kept source is not listed for its addressee; his next refresh would
        // drop it from the uninterrupted run's list too, and there the two meet.
        keptMailsAddresseeCalls(dir);
        EXPECT_EQ(boardFiles(dir), afterRefresh);
        ++unlisted;
        continue;
      }
      EXPECT_EQ(boardFiles(dir), after);
    }
    if (scenario.receivedHidden) {
      RecordProperty("unlisted_kept_sources", static_cast<int>(unlisted));
      EXPECT_GT(unlisted, 0u); // the kill points do reach that window
    }
    RecordProperty(std::string(scenario.what) + "_kill_points",
                   static_cast<int>(calls.size()));
    RecordProperty(std::string(scenario.what) + "_duplicates",
                   static_cast<int>(duplicates));
    EXPECT_LE(duplicates, window.size());
  }
}

} // namespace
} // namespace qb::test
