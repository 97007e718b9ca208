#include "editor/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/keys.h"
#include "tests/editor/framebytes.h"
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

// Rows `first` to `last` of the sample screen, each followed by "\n".
std::string sampleRows(int first, int last) {
  std::string_view rows = kSampleScreen;
  std::string out;
  for (int row = 2; row <= last && !rows.empty(); ++row) {
    size_t end = rows.find('\n');
    if (row >= first)
      out += std::string(rows.substr(0, end + 1));
    rows.remove_prefix(end + 1);
  }
  return out;
}

// The last colour sequence of a byte stream.
std::string lastColour(const std::string& bytes) {
  static const std::regex colour("\x1b\\[[0-9;]*m");
  std::string last;
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), colour), end; it != end; ++it)
    last = it->str();
  return last;
}

MessageHeader sampleHeader() {
  MessageHeader h = test::makeHeader("fromName", "toName", kAttrPrivate | kAttrKillSent,
                                     "subject", "dateText");
  h.origNet = 321;
  h.origNode = 4;
  h.destNet = 321;
  h.destNode = 5;
  return h;
}

// What the sample leaves past the blanks: its bits text "PVT KILL/SEND ", "321/4" and
// "321/5".
constexpr PaintedLengths kSamplePainted{14, 5, 5};

void paintSample(Console& console) {
  PaintedLengths painted;
  drawFrame(console);
  paintAreaNumber(console, 0);
  placeCursor(console, 8, 57);
  paintAreaType(console, kAreaMatrix);
  paintLow(console, 1);
  paintHigh(console, 42);
  paintHeader(console, sampleHeader(), 7, Addresses::shown, painted);
  clearRow(console, 23);
  write(console, cursorAt(23, 1) + "Enter command :");
}

TEST(Frame, ShowsFieldsWhereTheOperatorExpectsThem) {
  Console console = memoryConsole();
  paintSample(console);
  auto screen = renderScreen(console.captured);
  EXPECT_EQ(test::rowText(screen, 1),
            "  Quillbox 2.06!  Copyright (c) the Quillbox authors. All rights reserved.");
  EXPECT_EQ(screenText(screen, 2, 23), kSampleScreen);
  EXPECT_EQ(screen.row, 23);
  EXPECT_EQ(screen.column, 16);
}

TEST(Frame, BytesAreTheFramesOwn) {
  Console console = memoryConsole();
  drawFrame(console);
  EXPECT_EQ(console.captured, test::frameBytes());
  // Cyan on black is the colour in force after the frame.
  EXPECT_EQ(lastColour(console.captured), "\x1b[0;36;40m");
}

std::string clearRows(int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row)
    out += "\x1b[" + std::to_string(row) + ";1H\x1b[K\n";
  return out;
}

TEST(Frame, RedrawMenuRepaintsTheLowerHalfOnly) {
  Console menu = memoryConsole();
  redrawMenu(menu);
  EXPECT_EQ(menu.captured, clearRows(12, 22) + "\x1b[12;1H" + test::menuRowBytes());
  // Over a screen full of viewer text, the menu comes back and the rule stays.
  Console viewer = memoryConsole();
  paintSample(viewer);
  for (int row = 12; row <= 23; ++row)
    write(viewer, cursorAt(row, 1) + std::string(79, 'x'));
  write(viewer, menu.captured);
  auto screen = renderScreen(viewer.captured);
  EXPECT_EQ(screenText(screen, 11, 22), sampleRows(11, 22));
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

constexpr std::string_view kAllBits =
    "PVT CRASH RECV SENT W/FILE FWD ORPHAN KILL/SEND HOLD FILE REQ RECP REQ RET RECP AT "
    "REQ UPD REQ ";

TEST(BitsText, AllBitsRunAcrossTheBoxIntoTheNextRow) {
  Console console = memoryConsole();
  paintSample(console);
  PaintedLengths painted = kSamplePainted;
  paintBits(console, 0xFFFF, painted);
  EXPECT_EQ(painted.bits, 95u);
  auto screen = renderScreen(console.captured);
  EXPECT_EQ(
      test::rowText(screen, 7),
      "  Bits : PVT CRASH RECV SENT W/FILE FWD ORPHAN KILL/SEND HOLD FILE REQ RECP REQ");
  EXPECT_TRUE(test::rowText(screen, 8).starts_with("RET RECP AT REQ UPD REQ ─"));
  // On a terminal wider than 80 columns the row is ended where the console ends it.
  Console terminal = memoryConsole();
  terminal.terminal = true;
  PaintedLengths none;
  paintBits(terminal, 0xFFFF, none);
  EXPECT_EQ(terminal.captured, "\x1b[7;10H" + std::string(38, ' ') + "\x1b[7;10H" +
                                   std::string(kAllBits.substr(0, 71)) + "\r\n" +
                                   std::string(kAllBits.substr(71)));
}

// What the frame shows on rows 7 and 8 with the sample's bits.
constexpr std::string_view kSampleRow7 =
    "  Bits : PVT KILL/SEND                               ├────────────────────────┘";
constexpr std::string_view kSampleRow8 =
    "─────────────────────────────────────────────────────┤  MATRIX";

TEST(BitsText, AShorterTextLeavesNothingOfTheLongerOneAndTheBoxComesBack) {
  struct Case {
    uint16_t before;
    uint16_t after;
    std::string row7;
  } cases[] = {
      {0xFFFF, 0x0000,
       "  Bits :                                             ├────────────────────────┘"},
      {0xFFFF, 0x0081, std::string(kSampleRow7)},
      // Past the blank but within row 7.
      {0x7FFF, 0x0081, std::string(kSampleRow7)},
      {0x0081, 0x0001,
       "  Bits : PVT                                         ├────────────────────────┘"},
  };
  for (const Case& c : cases) {
    Console console = memoryConsole();
    paintSample(console);
    PaintedLengths painted = kSamplePainted;
    paintBits(console, c.before, painted);
    paintBits(console, c.after, painted);
    auto screen = renderScreen(console.captured);
    SCOPED_TRACE(c.before);
    EXPECT_EQ(test::rowText(screen, 7), c.row7);
    EXPECT_EQ(test::rowText(screen, 8), kSampleRow8);
    // The values that follow are written in cyan on black again.
    EXPECT_EQ(lastColour(console.captured), "\x1b[0;36;40m");
  }
}

TEST(BitsText, ClearingPastTheBlankRewritesOnlyWhatTheTextCovered) {
  const std::string b38(38, ' ');
  const std::string row7Box = "\x1b[7;48H\x1b[0m\x1b[K\x1b[7;54H\x1b[1;32;40m\xC3" +
                              std::string(24, '\xC4') + "\xD9";
  const std::string row8Rule = "\x1b[8;1H" + std::string(53, '\xC4') + "\xB4";
  struct Case {
    size_t shownBefore;
    std::string restored;
  } cases[] = {
      {0, ""},
      {38, ""},
      {39, row7Box + "\x1b[0;36;40m"},
      {71, row7Box + "\x1b[0;36;40m"},
      {72, row7Box + row8Rule + "\x1b[0;36;40m"},
      {95, row7Box + row8Rule + "\x1b[0;36;40m"},
  };
  for (const Case& c : cases) {
    Console console = memoryConsole();
    PaintedLengths painted{.bits = c.shownBefore};
    paintBits(console, kAttrHold, painted);
    EXPECT_EQ(console.captured, "\x1b[7;10H" + b38 + c.restored + "\x1b[7;10HHOLD ")
        << c.shownBefore;
    EXPECT_EQ(painted.bits, 5u);
  }
}

TEST(PaintHeader, WritesEveryFieldBlankFirst) {
  Console console = memoryConsole();
  PaintedLengths painted;
  paintHeader(console, sampleHeader(), 7, Addresses::shown, painted);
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
  PaintedLengths painted = kSamplePainted;
  paintHeader(console, h, 7, Addresses::hidden, painted);
  auto screen = renderScreen(console.captured);
  EXPECT_EQ(test::rowText(screen, 9).substr(0, 53),
            "            Origin:           Destination:           ");
  // A shorter name leaves nothing of the longer one behind.
  EXPECT_EQ(test::rowText(screen, 3).substr(0, 20), "  From : Al         ");
}

MessageHeader withAddresses(int16_t origNet, int16_t origNode, int16_t destNet,
                            int16_t destNode) {
  MessageHeader h = sampleHeader();
  h.origNet = origNet;
  h.origNode = origNode;
  h.destNet = destNet;
  h.destNode = destNode;
  return h;
}

// Row 9 of the sample screen with other values, or none.
std::string row9(std::string_view origin, std::string_view destination) {
  std::string row = "            Origin:" + std::string(origin);
  row.resize(30, ' ');
  row += "Destination:" + std::string(destination);
  row.resize(53, ' ');
  return row + "└─────────────────────────";
}

TEST(PaintAddresses, ALongerValueBeforeLeavesNothingAndTheFrameComesBack) {
  struct Case {
    MessageHeader before;
    MessageHeader after;
    bool matrix;
    std::string row9;
  } cases[] = {
      // Over the label and into the box line.
      {withAddresses(-32768, -32768, -32768, -32768), sampleHeader(), true,
       row9("321/4", "321/5")},
      {withAddresses(-32768, -32768, -32768, -32768), sampleHeader(), false,
       row9("", "")},
      // Past the blank, short of the label and of the box.
      {withAddresses(12345, 678, -1234, 567), withAddresses(1, 2, 3, 4), true,
       row9("1/2", "3/4")},
      {withAddresses(-32768, -32768, 0, 0), withAddresses(-1, -1, 0, 0), true,
       row9("-1/-1", "0/0")},
  };
  for (const Case& c : cases) {
    Console console = memoryConsole();
    paintSample(console);
    PaintedLengths painted = kSamplePainted;
    paintAddresses(console, c.before, Addresses::shown, painted);
    paintAddresses(console, c.after, c.matrix ? Addresses::shown : Addresses::hidden,
                   painted);
    auto screen = renderScreen(console.captured);
    EXPECT_EQ(test::rowText(screen, 9), c.row9);
    // Nothing else of the screen changed, and the values go on in cyan on black.
    EXPECT_EQ(screenText(screen, 2, 8), sampleRows(2, 8));
    EXPECT_EQ(screenText(screen, 10, 23), sampleRows(10, 23));
    EXPECT_EQ(lastColour(console.captured), "\x1b[0;36;40m");
  }
}

TEST(PaintAddresses, ClearingPastTheBlanksRewritesOnlyWhatTheValuesCovered) {
  const std::string b7(7, ' ');
  const std::string cyan = "\x1b[0;36;40m";
  const std::string label = "\x1b[9;27H\x1b[0m    \x1b[9;31H" + cyan + "Destination:";
  const std::string box =
      "\x1b[9;50H\x1b[0m    \x1b[9;54H\x1b[1;32;40m\xC0" + std::string(25, '\xC4') + cyan;
  struct Case {
    size_t origin, destination; // as painted before
    std::string originRestored, destinationRestored;
  } cases[] = {
      {0, 0, "", ""},
      {7, 7, "", ""},
      {8, 8, "\x1b[9;27H\x1b[0m " + cyan, "\x1b[9;50H\x1b[0m " + cyan},
      {11, 11, "\x1b[9;27H\x1b[0m    " + cyan, "\x1b[9;50H\x1b[0m    " + cyan},
      {12, 12, label, box},
      {13, 5, label, ""},
      {3, 13, "", box},
  };
  for (const Case& c : cases) {
    Console console = memoryConsole();
    PaintedLengths painted{.origin = c.origin, .destination = c.destination};
    paintAddresses(console, withAddresses(1, 2, -32768, -32768), Addresses::shown,
                   painted);
    EXPECT_EQ(console.captured, "\x1b[9;20H" + b7 + c.originRestored + "\x1b[9;43H" + b7 +
                                    c.destinationRestored +
                                    "\x1b[9;20H1/2\x1b[9;43H-32768/-32768")
        << c.origin << " " << c.destination;
    EXPECT_EQ(painted.origin, 3u);
    EXPECT_EQ(painted.destination, 13u);
    // Outside a matrix area nothing stays to be cleared next time.
    paintAddresses(console, sampleHeader(), Addresses::hidden, painted);
    EXPECT_EQ(painted.origin, 0u);
    EXPECT_EQ(painted.destination, 0u);
  }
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

TEST(ReadTextPage, KeepsCharactersAndBreaksAtEveryLineEnd) {
  struct Case {
    std::string text;
    std::string page;
  } cases[] = {
      {"Welcome, and thanks for calling.\rRead the bulletins first.\r",
       "Welcome, and thanks for calling.\nRead the bulletins first.\n"},
      {"one\r\ntwo\x8dthree\nfour", "one\ntwo\nthree\nfour"},
      // LF CR is two line ends; only CR LF is one.
      {"a\n\rb\r\r\nc", "a\n\nb\n\nc"},
      // Code page 437 letters are kept ("grüße aus München"); control bytes and DEL go.
      {"gr\x81\xe1"
       "e aus M\x81nchen",
       "gr\x81\xe1"
       "e aus M\x81nchen"},
      {std::string("a\0b\tc\x7f\x01"
                   "d\x1b"
                   "e",
                   10),
       "abcde"},
      {"", ""},
  };
  for (const Case& c : cases) {
    TextPage page = readTextPage(c.text, 0);
    EXPECT_EQ(page.text, c.page) << c.text;
    EXPECT_EQ(page.end, c.text.size()) << c.text;
  }
}

TEST(ReadTextPage, StopsAt800BytesOr10LineEnds) {
  {
    std::string text = std::string(800, 'x') + "yz";
    TextPage first = readTextPage(text, 0);
    EXPECT_EQ(first.text, std::string(800, 'x'));
    EXPECT_EQ(first.end, 800u);
    EXPECT_EQ(readTextPage(text, first.end).text, "yz");
  }
  {
    // Dropped bytes count against the 800 too.
    std::string text = std::string(800, '\0') + "ab";
    EXPECT_EQ(readTextPage(text, 0).text, "");
    EXPECT_EQ(readTextPage(text, 800).text, "ab");
  }
  {
    std::string lines;
    for (int i = 0; i < 12; ++i)
      lines += "L" + std::to_string(i) + "\r\n";
    TextPage first = readTextPage(lines, 0);
    EXPECT_EQ(first.text, "L0\nL1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\n");
    // The line feed of the tenth line end goes with it: the next page starts with L10.
    EXPECT_EQ(readTextPage(lines, first.end).text, "L10\nL11\n");
  }
  {
    // The same when the carriage return is the 800th byte.
    std::string text = std::string(799, 'x') + "\r\nnext";
    TextPage first = readTextPage(text, 0);
    EXPECT_EQ(first.end, 801u);
    EXPECT_EQ(readTextPage(text, first.end).text, "next");
  }
}

// Lines of 83 characters, each ending in a carriage return: two rows each.
std::string longLines(int count) {
  std::string text;
  for (int n = 0; n < count; ++n)
    text += std::string(83, static_cast<char>('a' + n)) + "\r";
  return text;
}

TEST(ReadTextPage, GivenItsRowsEndsWhereTheyAreFull) {
  const std::string line83(83, 'y');
  struct Case {
    std::string text;
    std::optional<int> rows;
    size_t end;
  } cases[] = {
      // Five lines fill ten rows; the sixth fills the last row with its first 80.
      {longLines(12), 11, 5 * 84 + 80},
      // Without rows, as over a pipe: ten lines.
      {longLines(12), std::nullopt, 800},
      // Full with a line end: its line feed goes with it.
      {std::string(100, 'x') + "\r\n" + std::string(100, 'x') + "\r\na\r\nb\r\nc", 6,
       210},
      // A line of exactly 80 and its line end fill two rows; a page full with the
      // 80th leaves the line end to the next page.
      {std::string(80, 'x') + "\r" + std::string(80, 'x') + "\rz", 3, 161},
      // Bytes that show nothing fill no row.
      {std::string(100, '\0') + std::string(80, 'x') + "z", 1, 180},
      // The 800 bytes and the ten line ends still end a page first.
      {std::string(900, 'x'), 11, 800},
      {std::string(12, '\r'), 11, 10},
  };
  for (const Case& c : cases) {
    TextPage page = readTextPage(c.text, 0, c.rows);
    EXPECT_EQ(page.end, c.end) << c.text;
    EXPECT_EQ(page.text, readTextPage(c.text.substr(0, c.end), 0).text) << c.text;
  }
  // The next page goes on from there.
  std::string text = longLines(12);
  TextPage second = readTextPage(text, 5 * 84 + 80, 11);
  EXPECT_TRUE(second.text.starts_with("fff\n" + std::string(83, 'g'))) << second.text;
  EXPECT_EQ(second.end, 11u * 84);
}

TEST(TextFollows, OnlyWhenACharacterWouldShow) {
  struct Case {
    std::string rest;
    bool follows;
  } cases[] = {{"", false},
               {std::string("\r\n\0\x01 \t", 6), false},
               {"\x8d\x8d", false},
               {"\r\n.", true},
               {"\x81", true}};
  for (const Case& c : cases)
    EXPECT_EQ(textFollows("page" + c.rest, 4), c.follows) << c.rest;
}

constexpr char kMore[] = "\x1b[23;16HPress any key to see more or ESC to quit";
constexpr char kReturn[] = "\x1b[23;20HPress any key to return to the menu";

// The viewer's end: the prompt row cleared, then the menu drawn again.
std::string menuAgain() {
  return clearRows(12, 22) + "\x1b[12;1H" + test::menuRowBytes();
}

// A text's carriage returns as the page shows them.
std::string pageOf(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

TEST(ViewText, AsksForMoreOnlyWhileMoreTextFollows) {
  struct Case {
    std::string text;
    std::string keys;
    std::string shown; // between the first clear and the menu
  } cases[] = {
      // One page: straight to the prompt that returns to the menu.
      {"Hello\rWorld\r", " ", "\x1b[12;1HHello\nWorld\n" + clearRows(23, 23) + kReturn},
      // Two pages; the second is the last.
      {std::string(800, 'x') + "end\r\n", " a",
       "\x1b[12;1H" + std::string(800, 'x') + kMore + clearRows(12, 23) +
           "\x1b[12;1Hend\n" + clearRows(23, 23) + kReturn},
      // Filled exactly to its end: no empty page follows, nor for trailing blanks.
      {std::string(800, 'x') + std::string("\r\n \0", 4), " ",
       "\x1b[12;1H" + std::string(800, 'x') + clearRows(23, 23) + kReturn},
      // Over a pipe long lines keep their pages of 800 bytes, however many rows.
      {longLines(12), "  ",
       "\x1b[12;1H" + pageOf(longLines(12).substr(0, 800)) + kMore + clearRows(12, 23) +
           "\x1b[12;1H" + pageOf(longLines(12).substr(800)) + clearRows(23, 23) +
           kReturn},
      // ESC while more follows returns at once.
      {std::string(900, 'x'), "\x1b",
       "\x1b[12;1H" + std::string(800, 'x') + kMore + clearRows(23, 23)},
  };
  for (const Case& c : cases) {
    MessageOnDisk message(c.text);
    Console console = memoryConsole();
    Keyboard keys = scriptKeyboard(c.keys + "!");
    EXPECT_TRUE(viewText(console, keys, message.file));
    EXPECT_EQ(console.captured, clearRows(12, 23) + c.shown + menuAgain());
    EXPECT_EQ(keys.scriptAt, c.keys.size()); // one key per prompt, no more
  }
}

TEST(ViewText, TheTextStartsAgainNextTime) {
  MessageOnDisk message("Hello\r");
  Console console = memoryConsole();
  Keyboard keys = scriptKeyboard("  ");
  EXPECT_TRUE(viewText(console, keys, message.file));
  Console again = memoryConsole();
  EXPECT_TRUE(viewText(again, keys, message.file));
  EXPECT_EQ(again.captured, console.captured);
}

TEST(ViewText, ACursorKeyIsOneKeyPress) {
  MessageOnDisk message(std::string(900, 'x'));
  Console console = memoryConsole();
  // Down arrow turns the page; its second byte is not taken as the next key.
  Keyboard keys = scriptKeyboard(std::string("\0P\x1b", 3));
  EXPECT_TRUE(viewText(console, keys, message.file));
  EXPECT_NE(console.captured.find("\x1b[12;1H" + std::string(100, 'x') +
                                  clearRows(23, 23) + kReturn),
            std::string::npos);
  EXPECT_TRUE(keys.scriptAt == 3u && !keys.ended);
}

TEST(ViewText, LongRowsRunOnAt80Columns) {
  MessageOnDisk message(std::string(100, 'a') + "\nb\n" + std::string(900, 'c'));
  Console console = memoryConsole();
  Keyboard keys = scriptKeyboard("\x1b");
  EXPECT_TRUE(viewText(console, keys, message.file));
  auto screen = renderScreen(console.captured.substr(0, console.captured.find(kMore)));
  EXPECT_EQ(test::rowText(screen, 12), std::string(80, 'a'));
  EXPECT_EQ(test::rowText(screen, 13), std::string(20, 'a'));
  EXPECT_EQ(test::rowText(screen, 14), "b");
}

TEST(ViewText, CodePage437LettersShowOrBecomeQuestionMarks) {
  struct Case {
    bool terminal, utf8;
    std::string shown;
  } cases[] = {
      {false, false,
       "gr\x81\xe1"
       "e aus M\x81nchen \xc4\xc4"}, // a script's stream gets the bytes
      {true, true,
       "gr\x81\xe1"
       "e aus M\x81nchen \xc4\xc4"}, // the console shows them in UTF-8
      {true, false, "gr??e aus M?nchen ??"},
  };
  for (const Case& c : cases) {
    MessageOnDisk message("gr\x81\xe1"
                          "e aus M\x81nchen \xc4\xc4\r");
    Console console = memoryConsole();
    console.terminal = c.terminal;
    console.utf8 = c.utf8;
    Keyboard keys = scriptKeyboard(" ");
    EXPECT_TRUE(viewText(console, keys, message.file));
    EXPECT_NE(console.captured.find("\x1b[12;1H" + c.shown + "\n"), std::string::npos)
        << c.shown;
  }
}

TEST(TerminalConsole, ClearsHomeAndTheRuleEndsItsRow) {
  Console console = memoryConsole();
  console.terminal = true;
  drawFrame(console);
  EXPECT_TRUE(console.captured.starts_with("\x1b[2J\x1b[H\x1b[2C"));
  EXPECT_NE(console.captured.find(std::string(80, '\xC4') + "\r\n\x1b[33mCommmands"),
            std::string::npos);
  // A row of exactly 80 characters followed by a line end leaves an empty row, as the
  // console shows it, also on a terminal that holds the cursor at column 80.
  MessageOnDisk message(std::string(80, 'a') + "\nb");
  Console view = memoryConsole();
  view.terminal = true;
  Keyboard keys = scriptKeyboard("\x1b");
  EXPECT_TRUE(viewText(view, keys, message.file));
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
  terminal.terminal = true;
  PaintedLengths painted;
  paintHeader(terminal, h, 7, Addresses::shown, painted);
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
  paintHeader(stream, h, 7, Addresses::shown, painted);
  EXPECT_NE(stream.captured.find("A\x1b]0;title\x07"
                                 "B"),
            std::string::npos);
}

} // namespace
} // namespace qb
