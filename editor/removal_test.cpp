#include "editor/removal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/editor.h"
#include "editor/screen.h"
#include "editor/session_test.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "tests/editor/screenmodel.h"
#include "tests/support/board.h"

namespace qb {
namespace {

using test::makeHeader;
using test::readHeader;

struct Board {
  test::ScratchDir dir{true};
  Board() {
    test::writeAreaDefinition(dir, 0, "msgs\\", kAreaMatrix);
    std::filesystem::create_directories(dir / "msgs");
  }
  void messages(std::string_view area, std::initializer_list<int> numbers) const {
    for (int n : numbers)
      test::writeMessage(dir, std::string(area) + "/" + std::to_string(n) + ".msg",
                         makeHeader("From " + std::to_string(n), "To"),
                         "Body of " + std::to_string(n) + "\r\n");
  }
  std::vector<std::string> files(std::string_view area = "msgs") const {
    return dir.list(area);
  }
};

using test::Session;

Session run(std::string_view keys) {
  return test::runSession(keys);
}

std::string shownCurrent(const Session& s) {
  std::string row = test::rowText(s.screen, 4);
  return row.substr(row.find("Message :") + 9, 4);
}

std::string shownLowHigh(const Session& s) {
  std::string row = test::rowText(s.screen, 6);
  size_t at = row.find("Low :");
  return row.substr(at, 21);
}

using Names = std::vector<std::string>;

TEST(Zap, DeletesAndStepsAsTheLowAndHighSay) {
  struct Case {
    std::initializer_list<int> messages;
    std::string keys;
    Names left;
    std::string lowHigh;
    std::string current;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       "10\rZ",
       {"1.msg", "2.msg", "3.msg", "4.msg", "5.msg", "6.msg", "7.msg", "8.msg", "9.msg"},
       "Low :0001   High:0009",
       "0009"},
      {{1, 2, 3, 5}, "Z", {"2.msg", "3.msg", "5.msg"}, "Low :0002   High:0005", "0002"},
      // Raised by one, not to the next message: 3 opens from Low 2 upwards.
      {{1, 3, 5}, "z", {"3.msg", "5.msg"}, "Low :0002   High:0005", "0003"},
      // Between the ends the next lower message becomes current, not the next higher.
      {{1, 2, 3, 4, 5},
       "3\rZ",
       {"1.msg", "2.msg", "4.msg", "5.msg"},
       "Low :0001   High:0005",
       "0002"},
      {{5, 7, 10}, "10\rZ+", {"5.msg", "7.msg"}, "Low :0005   High:0009", "0007"},
  };
  for (const Case& c : cases) {
    Board board;
    board.messages("msgs", c.messages);
    Session s = run(c.keys + "q");
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(board.files(), c.left);
    EXPECT_EQ(shownLowHigh(s), c.lowHigh);
    EXPECT_EQ(shownCurrent(s), c.current);
  }
}

TEST(Zap, TheOnlyMessageLeavesNoCurrentMessage) {
  Board board;
  board.messages("msgs", {5});
  // The Z and P that follow have no message to act on.
  Session s = run("ZZPq");
  EXPECT_TRUE(board.files().empty());
  EXPECT_EQ(shownLowHigh(s), "Low :0005   High:0004");
  EXPECT_NE(s.out.find("There is no current message"), std::string::npos);
}

// The copy's extension follows the target's files, lower case in an empty area.
TEST(Move, GivesTheMessageTheTargetsNextNumber) {
  struct Case {
    std::initializer_list<int> target;
    std::string name;
  } cases[] = {
      // 1.msg is the mail processors' highwater mark: never made by a move.
      {{}, "2.msg"},
      {{1}, "2.msg"},
      {{2, 57}, "58.msg"},
      {{3}, "4.msg"},
  };
  for (const Case& c : cases) {
    Board board;
    board.messages("msgs", {1, 2});
    test::writeAreaDefinition(board.dir, 4, "FOUR\\", 0);
    std::filesystem::create_directories(board.dir / "four");
    board.messages("four", c.target);
    std::string original = board.dir.read("msgs/1.msg");
    Session s = run("M4\rq");
    SCOPED_TRACE(c.name);
    EXPECT_EQ(board.files(), Names{"2.msg"});
    EXPECT_EQ(board.dir.read("four/" + c.name), original);
    EXPECT_NE(s.out.find("\x1b[23;1H Move to what area : 4   Moving ...."),
              std::string::npos);
    EXPECT_EQ(shownLowHigh(s), "Low :0002   High:0002");
    EXPECT_EQ(shownCurrent(s), "0002");
  }
}

TEST(Move, IntoTheCurrentAreaRenumbersAboveTheHighShown) {
  Board board;
  board.messages("msgs", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  std::string fourth = board.dir.read("msgs/4.msg");
  Session moved = run("4\rM0\rPq");
  EXPECT_EQ(board.dir.read("msgs/11.msg"), fourth);
  EXPECT_FALSE(board.dir.exists("msgs/4.msg"));
  EXPECT_EQ(readHeader(board.dir, "msgs/3.msg").attribute, kAttrPrivate);
  EXPECT_EQ(shownLowHigh(moved), "Low :0001   High:0010");
}

TEST(Move, IntoTheCurrentAreaTheMovedMessageIsReachedAboveHigh) {
  // In the same session: High stays 10, and "+" from 10 (or End) tries High + 1.
  for (const std::string& reach : {std::string("10\r+"), std::string("\0O", 2)}) {
    Board board;
    board.messages("msgs", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Session s = run("4\rM0\r" + reach + "Pq");
    SCOPED_TRACE(reach);
    EXPECT_EQ(shownCurrent(s), "0011");
    EXPECT_EQ(shownLowHigh(s), "Low :0001   High:0010");
    EXPECT_EQ(readHeader(board.dir, "msgs/11.msg").attribute, kAttrPrivate);
  }
}

TEST(Move, RefusedMovesChangeNothing) {
  Board board;
  board.messages("msgs", {1, 2});
  test::writeAreaDefinition(board.dir, 6, "nowhere\\", 0); // its directory is missing
  Names before = board.files();
  std::string first = board.dir.read("msgs/1.msg");
  Session missingArea = run("M9\rPq");
  EXPECT_NE(
      missingArea.out.find(" Move to what area : 9\x1b[23;1H\x1b[K\n\x1b[23;1HEnter "
                           "command :\x1b[23;20H\aThat area does not exist\a\a"),
      std::string::npos);
  Session noCopy = run("M6\rPq");
  EXPECT_NE(noCopy.out.find("\x1b[23;20HNot moved, the copy failed: No such file or "
                            "directory\x1b[23;16H"),
            std::string::npos);
  Session cancelled = run("M6\x1bq");
  EXPECT_EQ(board.files(), before);
  EXPECT_FALSE(board.dir.exists("nowhere"));
  // Each P reached message 1: it stayed current after every refusal.
  std::string now = board.dir.read("msgs/1.msg");
  EXPECT_EQ(readHeader(board.dir, "msgs/1.msg").attribute, 0);
  EXPECT_EQ(now, first);
  EXPECT_EQ(shownCurrent(noCopy), "0001");
}

} // namespace
} // namespace qb
