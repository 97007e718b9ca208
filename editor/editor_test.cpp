#include "editor/editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "editor/screen.h"
#include "editor/session_test.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "records/fatal.h"
#include "tests/editor/screenmodel.h"
#include "tests/support/board.h"

namespace qb {
namespace {

using test::makeHeader;
using test::readHeader;

constexpr std::string_view kText = "First line\r\nSecond line\r\n";

// A board in a scratch directory that is also the current directory: area 0 is a
// matrix area in MSGS (named in upper case, found in any case).
struct Board {
  test::ScratchDir dir{true};
  explicit Board(uint16_t areaType = kAreaMatrix) {
    test::writeAreaDefinition(dir, 0, "MSGS\\", areaType);
    std::filesystem::create_directories(dir / "msgs");
  }
  void message(int n, const MessageHeader& header, std::string_view text = kText) const {
    test::writeMessage(dir, "msgs/" + std::to_string(n) + ".msg", header, text);
  }
  void messages(std::initializer_list<int> numbers) const {
    for (int n : numbers)
      message(n, makeHeader("From " + std::to_string(n), "To " + std::to_string(n)));
  }
  MessageHeader header(int n) const {
    return readHeader(dir, "msgs/" + std::to_string(n) + ".msg");
  }
  std::string file(int n) const { return dir.read("msgs/" + std::to_string(n) + ".msg"); }
};

using test::Session;

Session run(std::string_view keys) {
  return test::runSession(keys);
}

constexpr std::string_view kClosing = "\x1b[2J\nThank you for using Quillbox 2.06!\n"
                                      "Have you sent a contribution to the author?!?\n\n";

TEST(RunEditor, WithoutSystemFilesEndsBeforeDrawing) {
  test::ScratchDir dir(true);
  Console console = memoryConsole();
  BoardFiles files;
  Keyboard keyboard = scriptKeyboard("q");
  try {
    runEditorWith(console, files, keyboard);
    FAIL() << "no fatal end";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.message, "\nCan't find OPUS system files!    Abort!!\n");
    EXPECT_EQ(end.detail, "SYSTEM.BBS (" +
                              std::filesystem::canonical(dir.path()).string() +
                              "/SYSTEM.BBS): No such file or directory");
    EXPECT_EQ(end.status, 3);
    EXPECT_TRUE(end.abnormal);
  }
  EXPECT_EQ(console.captured, "");
}

TEST(RunEditor, QuitsOnQOrTheEndOfInputWithTheClosingLines) {
  Board board;
  board.messages({1});
  for (std::string keys : {"q", "Q", ""}) {
    Session s = run(keys);
    EXPECT_TRUE(s.out.ends_with("\x1b[23;1H\x1b[K\n\x1b[23;1HEnter command :" + keys +
                                std::string(kClosing)))
        << keys;
  }
  // Input that ends inside a prompt cancels it: nothing typed takes effect.
  std::string before = board.file(1);
  Session s = run("TNobody");
  EXPECT_TRUE(s.out.ends_with(kClosing));
  EXPECT_EQ(board.file(1), before);
}

TEST(RunEditor, StartsOnTheLowestMessageOfAreaZero) {
  Board board;
  board.messages({4, 9, 6});
  Session s = run("q");
  EXPECT_EQ(test::rowText(s.screen, 3).substr(0, 20), "  From : From 4     ");
  EXPECT_NE(test::rowText(s.screen, 4).find("Message :0004"), std::string::npos);
  EXPECT_NE(test::rowText(s.screen, 6).find("Low :0004   High:0009"), std::string::npos);
  EXPECT_NE(test::rowText(s.screen, 8).find("MATRIX"), std::string::npos);
}

TEST(CommandKeys, FirstIsEchoedByTheEditorExceptBackspaceLaterOnesByTheConsole) {
  Board board;
  board.messages({1});
  EXPECT_NE(run("#q").out.find("Enter command :#\x1b[23;1H"), std::string::npos);
  // A backspace first is not written back; later it is, as the console echo shows it.
  std::string out = run("\b\bq").out;
  EXPECT_NE(
      out.find("Enter command :\x1b[23;1H\x1b[K\n\x1b[23;1HEnter command :\b\x1b[23;1H"),
      std::string::npos);
}

TEST(CommandKeys, NoneChangesTheMessageUnlessItIsACommand) {
  Board board;
  board.messages({1, 2});
  std::string before = board.file(1);
  // "#", unknown keys, and the cursor or function keys that are no command (the
  // second byte of Insert is the letter R, of F1 a ";") do nothing.
  Session s = run(std::string("#xYj\0R\0;\0K\x1b\r", 12) + "q");
  EXPECT_EQ(board.file(1), before);
  EXPECT_NE(test::rowText(s.screen, 4).find("Message :0001"), std::string::npos);
}

TEST(HeaderEdits, EnterStoresAndWritesAtOnceEscLeavesAllAsItWas) {
  struct Case {
    std::string keys;
    std::string to, from, subject;
  } cases[] = {
      {"TAl\r", "Al", "Fred", "Subject"},
      {"tal\r", "al", "Fred", "Subject"},
      {"T\r", "", "Fred", "Subject"},
      {"FJohn Smith\r", "Josephine", "John Smith", "Subject"},
      {"SNew subject line\r", "Josephine", "Fred", "New subject line"},
      {"TAlbert\x1b", "Josephine", "Fred", "Subject"},
      // What was typed and cancelled does not come back with a later header write.
      {"TAlbert\x1bP", "Josephine", "Fred", "Subject"},
      {"TAbx\bc\r", "Abc", "Fred", "Subject"},
      {"T\b\bA\r", "A", "Fred", "Subject"},
      // A cursor key in a line is no letter: left arrow is 0x00 "K".
      {std::string("TA\0Kb\r", 6), "Ab", "Fred", "Subject"},
      {"T" + std::string(40, 'n') + "\r", std::string(35, 'n'), "Fred", "Subject"},
      {"S" + std::string(80, 's') + "\r", "Josephine", "Fred", std::string(71, 's')},
  };
  for (const Case& c : cases) {
    Board board;
    board.message(1, makeHeader("Fred", "Josephine"));
    std::string before = board.file(1);
    Session s = run(c.keys + "q");
    SCOPED_TRACE(c.keys);
    MessageHeader h = board.header(1);
    EXPECT_EQ(h.toName.text(), c.to);
    EXPECT_EQ(h.fromName.text(), c.from);
    EXPECT_EQ(h.subject.text(), c.subject);
    EXPECT_EQ(test::rowText(s.screen, 4).substr(0, 9 + c.to.size()), "  To   : " + c.to);
    EXPECT_EQ(test::rowText(s.screen, 3).substr(0, 9 + c.from.size()),
              "  From : " + c.from);
    EXPECT_EQ(test::rowText(s.screen, 10), "  Subj : " + c.subject);
    std::string after = board.file(1);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(190), before.substr(190));
  }
}

TEST(HeaderEdits, ReplaceOnlyTheStartOfTheField) {
  Board board;
  board.message(1, makeHeader("Fred", "Josephine"));
  run("TAl\rq");
  std::string bytes = board.file(1);
  EXPECT_EQ(bytes.substr(36, 10), std::string("Al\0ephine\0", 10));
}

TEST(Toggles, EachKeyFlipsItsBitAndWritesAtOnce) {
  struct Case {
    char key;
    uint16_t mask;
    std::string name;
  } cases[] = {{'P', 0x0001, "PVT"},     {'C', 0x0002, "CRASH"},
               {'R', 0x0004, "RECV"},    {'=', 0x0008, "SENT"},
               {'E', 0x0010, "W/FILE"},  {'K', 0x0080, "KILL/SEND"},
               {'H', 0x0200, "HOLD"},    {'G', 0x0800, "FILE REQ"},
               {'U', 0x8000, "UPD REQ"}, {'p', 0x0001, "PVT"}};
  for (const Case& c : cases) {
    Board board;
    board.message(1, makeHeader("Fred", "Joe", 0x0500));
    std::string before = board.file(1);
    Session s = run(std::string(1, c.key) + "q");
    EXPECT_EQ(board.header(1).attribute, 0x0500 | c.mask) << c.key;
    EXPECT_EQ(test::rowText(s.screen, 7).substr(0, 10 + c.name.size()),
              "  Bits : " + c.name + " ");
    run(std::string(2, c.key) + "q");
    EXPECT_EQ(board.header(1).attribute, 0x0500 | c.mask) << c.key;
    run(std::string(1, c.key) + "q");
    EXPECT_EQ(board.file(1), before) << c.key;
  }
}

TEST(NetNodeEdits, InAMatrixAreaAreShownAndWritten) {
  Board board;
  board.message(1, makeHeader("Fred", "Joe"));
  Session s = run("O321/4\rD 12/-7\rq");
  MessageHeader h = board.header(1);
  EXPECT_EQ(h.origNet, 321);
  EXPECT_EQ(h.origNode, 4);
  EXPECT_EQ(h.destNet, 12);
  EXPECT_EQ(h.destNode, -7);
  EXPECT_EQ(test::rowText(s.screen, 9).substr(0, 53),
            "            Origin:321/4      Destination:12/-7      ");
  // Cancelled, or typed without "/": nothing changes, and the operator is told why.
  Session refused = run("O9/9\x1b"
                        "D99\rq");
  EXPECT_EQ(board.header(1), h);
  EXPECT_NE(refused.out.find("Type it as net/node"), std::string::npos);
}

TEST(NetNodeEdits, OutsideAMatrixAreaAreRefusedWithoutAPrompt) {
  Board board(kAreaEcho);
  MessageHeader original = makeHeader("Fred", "Joe");
  original.origNet = 5;
  board.message(1, original);
  Session s = run("O1/2\rPq");
  EXPECT_EQ(s.out.find("Origin :"), std::string::npos);
  MessageHeader h = board.header(1);
  EXPECT_EQ(h.origNet, 5);
  EXPECT_EQ(h.origNode, 0);
  EXPECT_EQ(h.attribute, kAttrPrivate); // the P that followed still worked
  EXPECT_EQ(test::rowText(s.screen, 9).substr(0, 53),
            "            Origin:           Destination:           ");
}

std::string shownNumber(const Session& s) {
  std::string row = test::rowText(s.screen, 4);
  size_t at = row.find("Message :");
  return at == std::string::npos ? "" : row.substr(at + 9, 4);
}

TEST(Stepping, PassesOverGapsAndStopsAtTheEnds) {
  Board board;
  board.messages({3, 7});
  struct Case {
    std::string keys;
    std::string shown;
    int toggled; // the message that P reached
  } cases[] = {
      {"+", "0007", 7},  {"++", "0007", 7},  {"-", "0003", 3},
      {"+-", "0003", 3}, {"+-+", "0007", 7},
  };
  for (const Case& c : cases) {
    board.messages({3, 7});
    Session s = run(c.keys + "Pq");
    EXPECT_EQ(shownNumber(s), c.shown) << c.keys;
    EXPECT_EQ(board.header(c.toggled).attribute, kAttrPrivate) << c.keys;
    EXPECT_EQ(board.header(c.toggled == 3 ? 7 : 3).attribute, 0) << c.keys;
  }
  EXPECT_EQ(board.dir.list("msgs"), (std::vector<std::string>{"3.msg", "7.msg"}));
}

TEST(CursorKeys, PageAndArrowKeysStepHomeAndEndGoToTheEnds) {
  struct Case {
    std::string keys;
    int current;
  } cases[] = {
      {std::string("\0P", 2), 4},                                         // Down
      {std::string("\0Q", 2), 4},                                         // Page Down
      {std::string("\0P\0P\0P\0P", 8), 9}, {std::string("9\r\0H", 4), 6}, // Up
      {std::string("9\r\0I", 4), 6},                                      // Page Up
      {std::string("\0O", 2), 9},                                         // End
      {std::string("6\r\0G", 4), 2},                                      // Home
      {std::string("\0G", 2), 2},       // Home on the lowest changes nothing
      {std::string("\0O\0O\0H", 6), 6}, // End on the highest neither
  };
  for (const Case& c : cases) {
    Board board;
    board.messages({2, 4, 6, 9});
    Session s = run(c.keys + "Pq");
    char shown[8];
    std::snprintf(shown, sizeof shown, "%04d", c.current);
    EXPECT_EQ(shownNumber(s), shown) << c.keys.substr(1);
    EXPECT_EQ(board.header(c.current).attribute, kAttrPrivate) << c.keys.substr(1);
  }
}

TEST(GoingToANumber, OpensTheTypedMessageOrChangesNothing) {
  struct Case {
    std::string keys;
    int current;
  } cases[] = {
      {"12\r", 12},  {"5\r", 5},
      {"1\b", 1},    {"12\b\b", 1},
      {"12\x1b", 1}, {"99\r", 1},
      {"1x2\r", 12}, {"012\r", 12},
      {"13\b\r", 1}, {std::string("1\0H2\r", 5), 12},
  };
  for (const Case& c : cases) {
    Board board;
    board.messages({1, 2, 3, 4, 5, 12});
    Session s = run(c.keys + "Pq");
    EXPECT_EQ(board.header(c.current).attribute, kAttrPrivate) << c.keys;
    char shown[8];
    std::snprintf(shown, sizeof shown, "%04d", c.current);
    EXPECT_EQ(shownNumber(s), shown) << c.keys;
  }
}

TEST(AreaChange, OpensTheTypedAreaOrStaysWhereItWas) {
  Board board;
  board.messages({1});
  test::writeAreaDefinition(board.dir, 3, "area3\\", 0);
  test::writeMessage(board.dir, "area3/8.MSG", makeHeader("Eight", "Joe"));
  test::writeMessage(board.dir, "area3/9.msg", makeHeader("Nine", "Joe"));
  {
    Session s = run("A3\rPq");
    EXPECT_EQ(readHeader(board.dir, "area3/8.MSG").attribute, kAttrPrivate);
    EXPECT_NE(test::rowText(s.screen, 3).find("Area    :03"), std::string::npos);
    EXPECT_NE(test::rowText(s.screen, 6).find("Low :0008   High:0009"),
              std::string::npos);
    EXPECT_NE(test::rowText(s.screen, 8).find("LOCAL"), std::string::npos);
  }
  {
    // Enter alone does nothing; a missing area rings and leaves the message current.
    Session s = run("A\rA7\rPq");
    EXPECT_NE(s.out.find("\x1b[23;1HEnter command :\x1b[23;20H\aThat area does not "
                         "exist\a\a\x1b[23;16H"),
              std::string::npos);
    EXPECT_EQ(board.header(1).attribute, kAttrPrivate);
    EXPECT_NE(test::rowText(s.screen, 3).find("Area    :00"), std::string::npos);
  }
  {
    // ESC at the prompt cancels: P then reaches message 1 of area 0 again.
    run("A3\x1bPq");
    EXPECT_EQ(board.header(1).attribute, 0);
    EXPECT_EQ(readHeader(board.dir, "area3/8.MSG").attribute, kAttrPrivate);
  }
}

TEST(Redraw, DrawsAnewAndMakesTheLowestMessageCurrent) {
  Board board;
  board.messages({2, 5, 8});
  Session s = run("8\r^Pq");
  EXPECT_EQ(board.header(2).attribute, kAttrPrivate);
  EXPECT_EQ(board.header(8).attribute, 0);
  EXPECT_EQ(shownNumber(s), "0002");
  size_t second = s.out.find("\x1b[2J", s.out.find("\x1b[2J") + 1);
  EXPECT_NE(second, std::string::npos);
}

TEST(Redraw, WhenTheAreaFileIsGoneKeepsTheMessage) {
  Board board;
  board.messages({2, 5});
  Console console = memoryConsole();
  BoardFiles files;
  Keyboard keyboard = scriptKeyboard("");
  EditorState state(console, files, keyboard);
  ASSERT_TRUE(openArea(state, 0));
  ASSERT_TRUE(openMessage(state, 5));
  std::filesystem::remove(board.dir / "SYSTEM.BBS");
  console.captured.clear();
  runCommand(state, '^');
  EXPECT_EQ(state.note, "\aThat area does not exist\a\a"); // for the next prompt
  ASSERT_TRUE(state.messageFile);
  EXPECT_EQ(state.currentNumber, 5);
  // The frame came back with the fields as they were.
  auto screen = test::renderScreen(console.captured);
  EXPECT_EQ(test::rowText(screen, 3).substr(0, 15), "  From : From 5");
  EXPECT_NE(test::rowText(screen, 6).find("Low :0002   High:0005"), std::string::npos);
  runCommand(state, 'P');
  EXPECT_EQ(board.header(5).attribute, kAttrPrivate);
}

TEST(Notes, StayBesideThePromptUntilTheNextKey) {
  Board board;
  board.messages({1});
  Session s = run("A7\rxq");
  // The note is written after the prompt, the cursor goes back for the key, and only
  // the prompt after that key clears the row.
  EXPECT_NE(s.out.find("\x1b[23;1HEnter command :\x1b[23;20H\aThat area does not "
                       "exist\a\a\x1b[23;16Hx\x1b[23;1H\x1b[K\n"),
            std::string::npos);
}

constexpr std::string_view kShortAddresses =
    "            Origin:0/0        Destination:0/0        └─────────────────────────";

TEST(LongFields, KeepNothingOfTheMessageShownBefore) {
  Board board;
  MessageHeader wide = makeHeader("Fred", "Joe", 0xFFFF);
  wide.origNet = wide.origNode = wide.destNet = wide.destNode = -32768;
  board.message(1, wide);
  board.message(2, makeHeader("Fred", "Joe", 0x0000));
  for (std::string keys : {"+", "2\r", "^+", "+-+", "UUU+", "A0\r+"}) {
    Session s = run(keys + "q");
    EXPECT_EQ(shownNumber(s), "0002") << keys;
    EXPECT_EQ(
        test::rowText(s.screen, 7),
        "  Bits :                                             ├────────────────────────┘")
        << keys;
    EXPECT_EQ(test::rowText(s.screen, 8),
              "─────────────────────────────────────────────────────┤  MATRIX")
        << keys;
    EXPECT_EQ(test::rowText(s.screen, 9), kShortAddresses) << keys;
  }
  // Typed over a long value, on the same message.
  Session typed = run("2\rO-32768/-32768\rD-9999/-9999\rO0/0\rD0/0\rq");
  EXPECT_EQ(test::rowText(typed.screen, 9), kShortAddresses);
}

// Keys as a UTF-8 terminal's keyboard delivers them once decoded; when they are used
// up the input has ended.
Keyboard utf8TerminalKeys(std::string_view keys) {
  Keyboard keyboard;
  keyboard.source = KeySource::terminal;
  keyboard.utf8 = true;
  keyboard.fd = std::numeric_limits<int>::max(); // no such descriptor: the end
  keyboard.ready.assign(keys.begin(), keys.end());
  return keyboard;
}

TEST(TypedText, CodePage437LettersAreTakenOnlyFromAUtf8Terminal) {
  Board board;
  board.message(1, makeHeader("Fred", "Joe"));
  Console console = memoryConsole();
  BoardFiles files;
  Keyboard terminal = utf8TerminalKeys("TJ\x81rgen M\x94ller\xc4\rq");
  runEditorWith(console, files, terminal);
  EXPECT_EQ(board.header(1).toName.text(), "J\x81rgen M\x94ller\xc4");
  EXPECT_NE(console.captured.find("To :J\x81rgen M\x94ller\xc4\x1b[4;10H"),
            std::string::npos);
  // A script's bytes above 0x7F are no characters of a known set: not taken.
  run("TJ\x81rgen\rq");
  EXPECT_EQ(board.header(1).toName.text(), "Jrgen");
}

TEST(NoCurrentMessage, CommandsLeaveEveryFileAlone) {
  Board board;
  test::writeAreaDefinition(board.dir, 1, "other\\", 0);
  std::filesystem::create_directories(board.dir / "other");
  Session s = run("TFSODPCR=EKHGUZ*VM+-5\rq");
  EXPECT_TRUE(board.dir.list("msgs").empty());
  EXPECT_TRUE(board.dir.list("other").empty());
  EXPECT_EQ(s.out.find("To :"), std::string::npos);
  EXPECT_EQ(s.out.find("Move to what area"), std::string::npos);
  EXPECT_NE(s.out.find("There is no current message"), std::string::npos);
  EXPECT_NE(test::rowText(s.screen, 6).find("Low :0000   High:0000"), std::string::npos);
}

TEST(OpenMessage, AWriteProtectedFileCountsAsMissing) {
  Board board;
  board.messages({1, 2, 3});
  std::filesystem::permissions(board.dir / "msgs/2.msg",
                               std::filesystem::perms::owner_read);
  if (std::ofstream(board.dir / "msgs/2.msg", std::ios::app))
    GTEST_SKIP() << "this user may write any file";
  Session s = run("+Pq");
  EXPECT_EQ(board.header(3).attribute, kAttrPrivate);
  EXPECT_EQ(shownNumber(s), "0003");
}

} // namespace
} // namespace qb
