#include "editor/print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "editor/editor.h"
#include "editor/screen.h"
#include "editor/session_test.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "tests/support/board.h"

namespace qb {
namespace {

using test::makeHeader;

struct Board {
  test::ScratchDir dir{true};
  Board() { test::writeAreaDefinition(dir, 0, "msgs\\", kAreaMatrix); }
  void message(const MessageHeader& header, std::string_view text) const {
    test::writeMessage(dir, "msgs/1.msg", header, text);
  }
};

// An editor state on message 1 of area 0.
struct OpenState {
  Console console = memoryConsole();
  BoardFiles files;
  Keyboard keyboard = scriptKeyboard("");
  EditorState state{console, files, keyboard};
  OpenState() {
    EXPECT_TRUE(openArea(state, 0));
    EXPECT_TRUE(openMessage(state, 1));
  }
};

const std::string kShortHeader =
    "From : F" + std::string(35, ' ') + "D\r\nTo   : T\r\nSubj : S\r\n\r\n";

std::string printedBody(std::string_view text) {
  Board board;
  board.message(makeHeader("F", "T", 0, "S", "D"), text);
  OpenState open;
  std::string printed = *printedText(open.state);
  EXPECT_TRUE(printed.starts_with(kShortHeader));
  return printed.substr(std::min(printed.size(), kShortHeader.size()));
}

TEST(Print, EveryLineEndReachesThePrinterAsCrLfAndAFormFeedEnds) {
  struct Case {
    std::string text;
    std::string printed;
  } cases[] = {
      {"one\rtwo\r", "one\r\ntwo\r\n\f"},
      {"one\r\ntwo\ntri\x8d", "one\r\ntwo\r\ntri\r\n\f"},
      // LF CR is two line ends, CR LF one.
      {"a\n\rb\r\r\n", "a\r\n\r\nb\r\n\r\n\f"},
      {"no end", "no end\f"},
      {"", "\f"},
      // Bytes other than line ends pass as they are stored.
      {"gr\x81\xe1\t\x01x\r", "gr\x81\xe1\t\x01x\r\n\f"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(printedBody(c.text), c.printed) << c.text;
}

TEST(Print, EachChunkIsPrintedOnlyUpToItsFirstNul) {
  struct Case {
    std::string text;
    std::string printed;
  } cases[] = {
      // The NUL drops the rest of its chunk, its line end too; the next chunk starts
      // after the line feed.
      {std::string("ab\0cd\rmore\nnext\n", 16), "abnext\r\n\f"},
      // A chunk without a line feed ends after 79 bytes: text comes back from there.
      {std::string(10, 'a') + std::string(1, '\0') + std::string(100, 'b'),
       std::string(10, 'a') + std::string(32, 'b') + "\f"},
      // A CR LF split by the chunk boundary is still one line end.
      {std::string(78, 'c') + "\r\nd", std::string(78, 'c') + "\r\nd\f"},
      {std::string("tail\0", 5), "tail\f"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(printedBody(c.text), c.printed) << c.text.substr(0, 12);
}

TEST(Print, HeaderLinesPadTheSenderAndCutNothing) {
  Board board;
  board.message(makeHeader("Fred Bloggs", "Joe", 0, "Hello there", "22 Dec 26  01:00:00"),
                "x");
  OpenState open;
  EXPECT_EQ(*printedText(open.state), "From : Fred Bloggs" + std::string(25, ' ') +
                                          "22 Dec 26  01:00:00\r\nTo   : Joe\r\n"
                                          "Subj : Hello there\r\n\r\nx\f");
  Board full;
  full.message(makeHeader(std::string(40, 'L'), "T", 0, "S", "D"), "");
  OpenState longName;
  // A name of 35 characters fills its field; nothing is cut.
  EXPECT_EQ(*printedText(longName.state),
            "From : " + std::string(35, 'L') + " D\r\nTo   : T\r\nSubj : S\r\n\r\n\f");
}

TEST(Print, TwiceTheSameAndTheViewerStartsAtTheTextAfterwards) {
  Board board;
  board.message(makeHeader("F", "T", 0, "S", "D"), "one\rtwo\r");
  OpenState open;
  std::string first = *printedText(open.state);
  EXPECT_EQ(*printedText(open.state), first);
  Keyboard keys = scriptKeyboard(" ");
  Console view = memoryConsole();
  EXPECT_TRUE(viewText(view, keys, *open.state.messageFile));
  EXPECT_NE(view.captured.find("\x1b[12;1Hone\ntwo\n"), std::string::npos);
  EXPECT_EQ(open.console.captured.find("Press"), std::string::npos);
}

TEST(SpoolerNote, TheSpoolersFirstLineWithoutControlBytes) {
  struct Case {
    std::string said;
    std::string note;
  } cases[] = {
      {"lp: Error - no default destination available.\n",
       "Not printed: lp: Error - no default destination available."},
      {"\n  \r\nlp: first\nsecond\n", "Not printed: lp: first"},
      {"lp:\tbad\x1b[2Jthing\r\n", "Not printed: lp: bad [2Jthing"},
      // One "?" a character outside ASCII, whole or broken.
      {"lp: Fehler \xe2\x80\x93 kein Ziel\xc3", "Not printed: lp: Fehler ? kein Ziel?"},
      {"", "Nothing was printed: the spooler (lp) failed"},
      {" \t\n\n", "Nothing was printed: the spooler (lp) failed"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(spoolerNote(c.said), c.note) << c.said;
}

class SpoolerOnPath : public testing::Test {
protected:
  void useSpooler(const std::string& script) {
    bin.write("lp", script);
    std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
    if (!oldPath) {
      const char* path = std::getenv("PATH");
      oldPath = path ? path : "";
      setenv("PATH", (bin.path().string() + ":" + *oldPath).c_str(), 1);
    }
  }
  void TearDown() override {
    if (oldPath)
      setenv("PATH", oldPath->c_str(), 1);
  }
  test::ScratchDir bin;
  std::optional<std::string> oldPath;
};

TEST_F(SpoolerOnPath, PrintSendsTheBytesAndLeavesTheScreenAlone) {
  test::ScratchDir spool;
  useSpooler("#!/bin/sh\ncat > '" + (spool / "job").string() + "'\n");
  Board board;
  board.message(makeHeader("F", "T", 0, "S", "D"), "Hi\r");
  OpenState open;
  open.console.captured.clear();
  printMessage(open.state);
  EXPECT_EQ(spool.read("job"), kShortHeader + "Hi\r\n\f");
  EXPECT_EQ(open.console.captured, "");
  EXPECT_EQ(open.state.note, "");
}

TEST_F(SpoolerOnPath, AFailedSpoolersOwnWordsStandBesideThePrompt) {
  struct Case {
    std::string script;
    std::string shown;
  } cases[] = {
      {"#!/bin/sh\necho 'lp: Error - no default destination available.' >&2\nexit 1\n",
       "Not printed: lp: Error - no default destination available."},
      {"#!/bin/sh\nexit 2\n", "Nothing was printed: the spooler (lp) failed"},
      // Cut to the room the row leaves beside the prompt.
      {"#!/bin/sh\necho 'lp: " + std::string(70, 'w') + "' >&2\nexit 1\n",
       "Not printed: lp: " + std::string(40, 'w') + "..."},
  };
  for (const Case& c : cases) {
    useSpooler(c.script);
    Board board;
    board.message(makeHeader("F", "T"), "Hi\r");
    test::Session s = test::runSession("*q");
    EXPECT_NE(
        s.out.find("\x1b[23;1HEnter command :\x1b[23;20H" + c.shown + "\x1b[23;16Hq"),
        std::string::npos)
        << c.shown;
  }
}

} // namespace
} // namespace qb
