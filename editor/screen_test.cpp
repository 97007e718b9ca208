#include "editor/screen.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/keys.h"
#include "tests/editor/screenmodel.h"
#include "tests/support/board.h"

namespace qb {
namespace {

using test::renderScreen;
using test::screenText;

// The screen as the operator sees it with message 7 of a matrix area whose messages
// run from 1 to 42, bits PVT and KILL/SEND, and the command prompt.
constexpr std::string_view kSampleScreen =
    "                                                     ┌────────────────────────┐\n"
    "  From : fromName                                    │ Area    :00            │\n"
    "  To   : toName                                      │ Message :0007          │\n"
    "  Date : dateText                                    │                        │\n"
    "─────────────────────────────────────────────────────┤ Low :0001   High:0042  │\n"
    "  Bits : PVT KILL/SEND                               ├────────────────────────┘\n"
    "─────────────────────────────────────────────────────┤  MATRIX\n"
    "            Origin:321/4      Destination:321/5      └─────────────────────────\n"
    "  Subj : subject\n"
    "────────────────────────────────────────────────────────────────────────────────\n"
    "Commmands :  T)o              P)rivate      R)ecieved        K)ill/Sent\n"
    "             F)rom            C)rash        =)Sent           H)old\n"
    "             S)ubject         U)pdate REQ   E)nclosed file   G)et File\n"
    "             O)rigin Net/Node               D)estination Net/Node\n"
    "\n"
    "                +)Next message                  Z)ap this message\n"
    "                -)Previous message              Q)uit\n"
    "                #)Goto message #                A)rea change\n"
    "                V)iew associated message        *)Print message\n"
    "                M)ove message                   ^)Redraw\n"
    "                                  ESC to cancel\n"
    "Enter command :\n";

MessageHeader sampleHeader() {
  MessageHeader h = test::makeHeader("fromName", "toName", kAttrPrivate | kAttrKillSent,
                                     "subject", "dateText");
  h.origNet = 321;
  h.origNode = 4;
  h.destNet = 321;
  h.destNode = 5;
  return h;
}

void paintSample(Console& console) {
  drawFrame(console);
  paintAreaNumber(console, 0);
  placeCursor(console, 8, 57);
  paintAreaType(console, kAreaMatrix);
  paintLow(console, 1);
  paintHigh(console, 42);
  paintHeader(console, sampleHeader(), 7, true);
  clearRow(console, 23);
  write(console, cursorAt(23, 1) + "Enter command :");
}

TEST(Frame, ShowsFieldsWhereTheOperatorExpectsThem) {
  Console console = memoryConsole();
  paintSample(console);
  auto screen = renderScreen(console.captured);
  EXPECT_EQ(test::rowText(screen, 1), "  " + std::string(kEditorBanner));
  EXPECT_EQ(screenText(screen, 2, 23), kSampleScreen);
  EXPECT_EQ(screen.row, 23);
  EXPECT_EQ(screen.column, 16);
}

TEST(Frame, BytesAreTheFramesOwn) {
  Console console = memoryConsole();
  drawFrame(console);
  const std::string h24(24, '\xC4'), h53(53, '\xC4');
  std::string expected =
      "\x1b[2J\x1b[2C\x1b[35;40m" + std::string(kEditorBanner) + "\n" +
      "\x1b[53C\x1b[1;32m\xDA" + h24 + "\xBF\n" +
      "  \x1b[0;36;40mFrom :\x1b[45C\x1b[1;32m\xB3 \x1b[0;36;40mArea    "
      ":\x1b[14C\x1b[1;32m\xB3\n"
      "  \x1b[0;36;40mTo   :\x1b[45C\x1b[1;32m\xB3 \x1b[0;36;40mMessage "
      ":\x1b[14C\x1b[1;32m\xB3\n"
      "  \x1b[0;36;40mDate :\x1b[45C\x1b[1;32m\xB3\x1b[24C\xB3\n" +
      h53 + "\xB4 \x1b[0;36;40mLow :\x1b[7CHigh:\x1b[6C\x1b[1;32m\xB3\n" +
      "  \x1b[0;36;40mBits :\x1b[45C\x1b[1;32m\xC3" + h24 + "\xD9\n" + h53 + "\xB4\n" +
      "\x1b[12C\x1b[0;36;40mOrigin:\x1b[11CDestination:\x1b[11C\x1b[1;32m\xC0" +
      std::string(25, '\xC4') + "\n" + "  \x1b[0;36;40mSubj :\n" + "\x1b[35m" +
      std::string(80, '\xC4');
  ASSERT_GT(console.captured.size(), expected.size());
  EXPECT_EQ(console.captured.substr(0, expected.size()), expected);
  std::string menu = console.captured.substr(expected.size());
  EXPECT_TRUE(
      menu.starts_with("\x1b[33mCommmands :  \x1b[1;32mT\x1b[0;36;40m)o\x1b[14C"));
  EXPECT_TRUE(
      menu.ends_with("\x1b[16C                  \x1b[1;32mESC\x1b[0;36;40m to cancel\n"));
  // Cyan on black is the colour in force after the frame.
  EXPECT_EQ(menu.rfind("\x1b["), menu.rfind("\x1b[0;36;40m"));
}

TEST(Frame, RedrawMenuRepaintsTheLowerHalfOnly) {
  Console frame = memoryConsole();
  drawFrame(frame);
  Console menu = memoryConsole();
  redrawMenu(menu);
  std::string clears;
  for (int row = 12; row <= 22; ++row)
    clears += "\x1b[" + std::to_string(row) + ";1H\x1b[K\n";
  ASSERT_TRUE(menu.captured.starts_with(clears + "\x1b[12;1H\x1b[33mCommmands"));
  std::string menuRows = menu.captured.substr(clears.size() + 7);
  EXPECT_TRUE(frame.captured.ends_with(menuRows));
  // Over a screen full of viewer text, the menu comes back and the rule stays.
  Console viewer = memoryConsole();
  paintSample(viewer);
  for (int row = 12; row <= 23; ++row)
    write(viewer, cursorAt(row, 1) + std::string(79, 'x'));
  write(viewer, menu.captured);
  auto screen = renderScreen(viewer.captured);
  Console sample = memoryConsole();
  paintSample(sample);
  EXPECT_EQ(screenText(screen, 11, 22),
            screenText(renderScreen(sample.captured), 11, 22));
  EXPECT_EQ(screen.row, 23);
  EXPECT_EQ(screen.column, 1);
}

TEST(BitsText, NamesTheSetBitsInOrder) {
  struct Case {
    uint16_t attribute;
    std::string text;
  } cases[] = {
      {0x0000, ""},
      {0x0100 | 0x0400, ""},
      {0x0081, "PVT KILL/SEND "},
      {0x8200, "HOLD UPD REQ "},
      {0x0070, "W/FILE FWD ORPHAN "},
      {0xFFFF, "PVT CRASH RECV SENT W/FILE FWD ORPHAN KILL/SEND HOLD FILE REQ RECP REQ "
               "RET RECP AT REQ UPD REQ "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bitsText(c.attribute), c.text) << std::hex << c.attribute;
  EXPECT_EQ(bitsText(0xFFFF).size(), 95u);
}

TEST(BitsText, AllBitsRunAcrossTheBoxIntoTheNextRow) {
  Console console = memoryConsole();
  paintSample(console);
  paintBits(console, 0xFFFF);
  auto screen = renderScreen(console.captured);
  std::string all = bitsText(0xFFFF);
  EXPECT_EQ(
      test::rowText(screen, 7),
      "  Bits : PVT CRASH RECV SENT W/FILE FWD ORPHAN KILL/SEND HOLD FILE REQ RECP REQ");
  EXPECT_TRUE(test::rowText(screen, 8).starts_with(all.substr(71)));
  // On a terminal wider than 80 columns the row is ended where the console ends it.
  Console terminal = memoryConsole();
  terminal.immediate = true;
  paintBits(terminal, 0xFFFF);
  EXPECT_EQ(terminal.captured, "\x1b[7;10H" + std::string(38, ' ') + "\x1b[7;10H" +
                                   all.substr(0, 71) + "\r\n" + all.substr(71));
}

TEST(PaintHeader, WritesEveryFieldBlankFirst) {
  Console console = memoryConsole();
  paintHeader(console, sampleHeader(), 7, true);
  const std::string b38(38, ' ');
  EXPECT_EQ(console.captured,
            "\x1b[4;10H" + b38 + "\x1b[4;10HtoName" + "\x1b[3;10H" + b38 +
                "\x1b[3;10HfromName" + "\x1b[5;10H" + b38 + "\x1b[5;10HdateText" +
                "\x1b[10;10H\x1b[K\n\x1b[10;10Hsubject" +
                "\x1b[9;20H       \x1b[9;43H       " + "\x1b[9;20H321/4\x1b[9;43H321/5" +
                "\x1b[4;65H0007" + "\x1b[7;10H" + b38 + "\x1b[7;10HPVT KILL/SEND ");
}

TEST(PaintHeader, OutsideAMatrixAreaAddressesStayBlank) {
  Console console = memoryConsole();
  paintSample(console);
  MessageHeader h = sampleHeader();
  h.fromName.set("Al");
  paintHeader(console, h, 7, false);
  auto screen = renderScreen(console.captured);
  EXPECT_EQ(test::rowText(screen, 9).substr(0, 53),
            "            Origin:           Destination:           ");
  // A shorter name leaves nothing of the longer one behind.
  EXPECT_EQ(test::rowText(screen, 3).substr(0, 20), "  From : Al         ");
}

TEST(PaintNumbers, PadToTheirWidthAndNeverCut) {
  struct Case {
    int16_t number;
    std::string shown;
  } cases[] = {{7, "0007"}, {0, "0000"}, {12345, "12345"}, {-5, "-005"}, {9999, "9999"}};
  for (const Case& c : cases) {
    Console console = memoryConsole();
    paintMessageNumber(console, c.number);
    paintLow(console, c.number);
    paintHigh(console, c.number);
    EXPECT_EQ(console.captured,
              "\x1b[4;65H" + c.shown + "\x1b[6;61H" + c.shown + "\x1b[6;73H" + c.shown);
  }
  Console area = memoryConsole();
  paintAreaNumber(area, 5);
  paintAreaNumber(area, 123);
  EXPECT_EQ(area.captured, "\x1b[3;65H05\x1b[3;65H123");
}

TEST(PaintAreaType, MatrixBeforeEcho) {
  struct Case {
    uint16_t type;
    std::string text;
  } cases[] = {{0x0001, "MATRIX"},
               {0x0021, "MATRIX"},
               {0x0020, "ECHO  "},
               {0x0000, "LOCAL "},
               {0xFFDE, "LOCAL "}};
  for (const Case& c : cases) {
    Console console = memoryConsole();
    paintAreaType(console, c.type);
    EXPECT_EQ(console.captured, c.text) << c.type;
  }
}

// A message file in a scratch directory, positioned after its header.
struct MessageOnDisk {
  test::ScratchDir dir;
  File file;
  explicit MessageOnDisk(std::string_view text) {
    test::writeMessage(dir, "1.msg", test::makeHeader("a", "b"), text);
    file = *File::open((dir / "1.msg").string(), OpenMode::readWrite);
    EXPECT_TRUE(file.seek(MessageHeader::kSize));
  }
};

TEST(ReadTextPage, KeepsPrintableBytesAndBreaksAtLineFeedAndSoftReturn) {
  struct Case {
    std::string text;
    std::string page;
  } cases[] = {
      {"one\rtwo\rthree\r", "onetwothree"},
      {"one\r\ntwo\x8dthree\n", "one\ntwo\nthree\n"},
      {std::string("a\0b\tc\x7f\xe9\x1b"
                   "d",
                   9),
       "abcd"},
      {"", ""},
  };
  for (const Case& c : cases) {
    MessageOnDisk message(c.text);
    TextPage page = readTextPage(message.file);
    EXPECT_EQ(page.text, c.page);
    EXPECT_TRUE(page.endMet);
  }
}

TEST(ReadTextPage, StopsAt800BytesOr10LineEnds) {
  {
    MessageOnDisk message(std::string(800, 'x') + "yz");
    TextPage first = readTextPage(message.file);
    EXPECT_EQ(first.text, std::string(800, 'x'));
    EXPECT_FALSE(first.endMet);
    EXPECT_EQ(readTextPage(message.file).text, "yz");
  }
  {
    // Dropped bytes count against the 800 too.
    MessageOnDisk message(std::string(800, '\r') + "ab");
    EXPECT_EQ(readTextPage(message.file).text, "");
    EXPECT_EQ(readTextPage(message.file).text, "ab");
  }
  {
    std::string lines;
    for (int i = 0; i < 12; ++i)
      lines += "L" + std::to_string(i) + "\n";
    MessageOnDisk message(lines);
    TextPage first = readTextPage(message.file);
    EXPECT_EQ(first.text, "L0\nL1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\n");
    EXPECT_FALSE(first.endMet);
    TextPage second = readTextPage(message.file);
    EXPECT_EQ(second.text, "L10\nL11\n");
    EXPECT_TRUE(second.endMet);
  }
  {
    // Filled exactly: the end is only met by the next page, which is empty.
    MessageOnDisk message(std::string(800, 'x'));
    EXPECT_FALSE(readTextPage(message.file).endMet);
    TextPage last = readTextPage(message.file);
    EXPECT_EQ(last.text, "");
    EXPECT_TRUE(last.endMet);
  }
}

std::string clearRows(int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row)
    out += "\x1b[" + std::to_string(row) + ";1H\x1b[K\n";
  return out;
}

std::string menuBytes() {
  Console console = memoryConsole();
  redrawMenu(console);
  return console.captured;
}

constexpr char kMore[] = "\x1b[23;16HPress any key to see more or ESC to quit";
constexpr char kReturn[] = "\x1b[23;20HPress any key to return to the menu";

TEST(ViewText, PagesThenAsksOnceMoreAfterTheLastPage) {
  MessageOnDisk message(std::string(800, 'x') + "end\r\n");
  Console console = memoryConsole();
  Keyboard keys = scriptKeyboard(" ab");
  viewText(console, keys, message.file);
  EXPECT_EQ(console.captured, clearRows(12, 23) + "\x1b[12;1H" + std::string(800, 'x') +
                                  kMore + clearRows(12, 23) + "\x1b[12;1Hend\n" + kMore +
                                  clearRows(23, 23) + kReturn + menuBytes());
  EXPECT_EQ(keys.scriptAt, 3u); // one key per page and one for the last prompt
}

TEST(ViewText, EscapeReturnsAtOnceAndTheTextStartsAgainNextTime) {
  MessageOnDisk message(std::string(900, 'x'));
  Console console = memoryConsole();
  Keyboard keys = scriptKeyboard("\x1b");
  viewText(console, keys, message.file);
  EXPECT_EQ(console.captured, clearRows(12, 23) + "\x1b[12;1H" + std::string(800, 'x') +
                                  kMore + clearRows(23, 23) + menuBytes());
  Console again = memoryConsole();
  Keyboard more = scriptKeyboard("\x1b");
  viewText(again, more, message.file);
  EXPECT_EQ(again.captured, console.captured);
}

TEST(ViewText, ACursorKeyIsOneKeyPress) {
  MessageOnDisk message(std::string(900, 'x'));
  Console console = memoryConsole();
  // Down arrow turns the page; its second byte is not taken as the next key.
  Keyboard keys = scriptKeyboard(std::string("\0P\x1b", 3));
  viewText(console, keys, message.file);
  EXPECT_NE(console.captured.find("\x1b[12;1H" + std::string(100, 'x') + kMore),
            std::string::npos);
  EXPECT_EQ(console.captured.find(kReturn), std::string::npos);
  EXPECT_TRUE(keys.scriptAt == 3u && !keys.ended);
}

TEST(ViewText, LongRowsRunOnAt80Columns) {
  MessageOnDisk message(std::string(100, 'a') + "\nb\n");
  Console console = memoryConsole();
  Keyboard keys = scriptKeyboard("\x1b");
  viewText(console, keys, message.file);
  auto screen = renderScreen(console.captured.substr(0, console.captured.find(kMore)));
  EXPECT_EQ(test::rowText(screen, 12), std::string(80, 'a'));
  EXPECT_EQ(test::rowText(screen, 13), std::string(20, 'a'));
  EXPECT_EQ(test::rowText(screen, 14), "b");
}

TEST(TerminalConsole, ClearsHomeAndTheRuleEndsItsRow) {
  Console console = memoryConsole();
  console.immediate = true;
  drawFrame(console);
  EXPECT_TRUE(console.captured.starts_with("\x1b[2J\x1b[H\x1b[2C"));
  EXPECT_NE(console.captured.find(std::string(80, '\xC4') + "\r\n\x1b[33mCommmands"),
            std::string::npos);
  // A row of exactly 80 characters followed by a line end leaves an empty row, as the
  // console shows it, also on a terminal that holds the cursor at column 80.
  MessageOnDisk message(std::string(80, 'a') + "\nb");
  Console view = memoryConsole();
  view.immediate = true;
  Keyboard keys = scriptKeyboard("\x1b");
  viewText(view, keys, message.file);
  EXPECT_NE(view.captured.find(std::string(80, 'a') + "\r\n\nb"), std::string::npos);
}

TEST(TerminalConsole, HeaderControlBytesAreShownNotObeyed) {
  MessageHeader h = sampleHeader();
  h.fromName.set("A\x1b]0;title\x07"
                 "B");
  h.toName.set("\x1b[6nC");
  h.subject.set("D\r\nE\x7f");
  h.dateText.set("\x1b[2J");
  Console terminal = memoryConsole();
  terminal.immediate = true;
  paintHeader(terminal, h, 7, true);
  for (std::string_view shown : {"A?]0;title?B", "?[6nC", "D??E?", "?[2J"})
    EXPECT_NE(terminal.captured.find(shown), std::string::npos) << shown;
  // The terminal gets no escape but the editor's own cursor placements and erases.
  const std::regex own("\x1b\\[([0-9]+;[0-9]+H|K)");
  for (size_t at = terminal.captured.find('\x1b'); at != std::string::npos;
       at = terminal.captured.find('\x1b', at + 1)) {
    std::string from = terminal.captured.substr(at);
    EXPECT_TRUE(std::regex_search(from, own, std::regex_constants::match_continuous))
        << from.substr(0, 8);
  }
  // A script's output stream keeps the bytes as they stand.
  Console stream = memoryConsole();
  paintHeader(stream, h, 7, true);
  EXPECT_NE(stream.captured.find("A\x1b]0;title\x07"
                                 "B"),
            std::string::npos);
}

} // namespace
} // namespace qb
