#include "quillbox/forwarding.h"

#include "platform/boardfiles.h"
#include "platform/interrupt.h"
#include "quillbox/boardstate_test.h"

namespace qb {
namespace {

using test::BoardState;
using test::makeHeader;

const std::string kWipe14 =
    std::string(14, '\b') + std::string(14, ' ') + std::string(14, '\b');

TEST(ForwardedText, PiecesEndAtLineFeedOr99BytesAndLoseWhatFollowsTheirNul) {
  std::string a99(99, 'a');
  std::string b21(21, 'b');
  struct Case {
    const char* what;
    std::string source;
    std::string copy;
  } cases[] = {
      {"usual text with its NUL", std::string("Hello\rWorld\r\n\0", 14),
       "Hello\rWorld\r\n"},
      {"ends in a line feed, no NUL", "One\r\nLast line\r\n", "One\r\nLast line\r\n"},
      {"98 characters and the NUL", std::string(98, 'x') + '\0', std::string(98, 'x')},
      {"NUL inside a line", std::string("ab\0cd\r\nef", 9), "abef"},
      // The second piece starts at byte 99 and ends after its line feed; its NUL hides
      // the rest of it, not the piece after it.
      {"NUL in a later piece",
       a99 + b21 + '\0' + std::string(30, 'c') + "\n" + std::string("tail\0x", 6),
       a99 + b21 + "tail"},
      {"NUL right at a piece's start", a99 + std::string("\0zz\nq", 5), a99 + "q"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(forwardedText(c.source), c.copy);
  }
}

TEST(ReaddressedText, NothingInTheCopyAddressesItElsewhere) {
  const CopyRoute route{250, 15, 100, 7};
  struct Case {
    const char* what;
    std::string source;
    std::string copy;
  } cases[] = {
      {"netmail as a tosser stores it",
       "\x01INTL 2:250/16 1:300/9\r\x01MSGID: 1:300/9.0 2a31ed00\rHello\r",
       "\x01INTL 2:100/7 2:250/15\r\x01MSGID: 2:250/15 228a5ec7\rHello\r"},
      {"points dropped, CR LF line ends kept",
       "\x01"
       "FMPT 3\r\n\x01INTL 2:250/15 2:1/1\r\n\x01TOPT 2\r\nText\r\n",
       "\x01INTL 2:100/7 2:250/15\r\nText\r\n"},
      {"the INTL's zone, wherever the MSGID stands",
       "\x01MSGID: 1:300/9 aa\r\x01INTL 3:250/15 1:300/9\r",
       "\x01MSGID: 3:250/15 c8537f6b\r\x01INTL 3:100/7 3:250/15\r"},
      {"a leading AREA: line of stored echomail, no zone from its author's MSGID",
       "AREA:TEST.ECHO\r\x01MSGID: 1:100/7 1234abcd\rSee AREA:X\rAREA:LATER\r",
       "\x01MSGID: 250/15 4c42c32a\rSee AREA:X\rAREA:LATER\r"},
      {"no zone anywhere", "\x01INTL 100/7 300/9\r\x01MSGID: 100/7 1\rx",
       "\x01MSGID: 250/15 2b0ca656\rx"},
      {"look-alikes and other kludges stay",
       "\x01INTLX 1:1/1\rINTL 2:1/1 2:2/2\r\x01REPLY: 1:300/9 abc\r"
       "\x01Via 2:100/7 @20261222.081708\r\x01TOPTS\r",
       "\x01INTLX 1:1/1\rINTL 2:1/1 2:2/2\r\x01REPLY: 1:300/9 abc\r"
       "\x01Via 2:100/7 @20261222.081708\r\x01TOPTS\r"},
      {"a kludge without a line end at the end", "Text\r\x01TOPT 5", "Text\r"},
      {"bare line feeds end lines too",
       "\x01"
       "FMPT 1\nA\n\x01TOPT 2\n",
       "A\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readdressedText(c.source, route), c.copy);
  }
}

class Forwarding : public BoardState {
protected:
  static constexpr std::string_view kSourceName = "MSGS\\1\\7.msg";
  std::string sourceText = std::string("Hello\r\nWorld\r\n\0", 15);
  MessageHeader source;

  void SetUp() override {
    state = std::make_unique<QuillboxState>(console, diagnostics);
    setAreas({{1, "MSGS\\1\\"}, {2, "ECHO\\", kAreaEcho}, {9, "NET\\"}});
    setNetmail("NET\\", 250, 15);
    state->netmailHigh = 41;
    source = makeHeader("Fred Bloggs", "Sysop", 0x0708 | kAttrPrivate, "About it");
    source.timesRead = 3;
    source.cost = 9;
    source.origNet = 1;
    source.origNode = 2;
    source.destNet = 3;
    source.destNode = 4;
    source.replyTo = 5;
    source.nextReply = 6;
    source.reserved = {1, 2, 3, 4, 5, 6, 7, 8};
    dir.write("MSGS/1/7.msg", messageBytes(source, sourceText));
    dir.write("NET/41.msg", messageBytes(makeHeader("x", "y"), ""));
    // As the scan reads the directory: its message files are in lower case.
    state->netmailCase = LetterCase::lower;
  }
  // Opens the source as the scan does and forwards it by one rule.
  bool forward(const NetmailRule& r, size_t areaIndex = 0,
               std::string_view name = kSourceName) {
    state->control.netmailRules = {r};
    auto file = openBoardFile(state->files, name, OpenMode::readWrite);
    EXPECT_TRUE(file);
    std::array<uint8_t, MessageHeader::kSize> head{};
    EXPECT_TRUE(file->read(head));
    header = decodeMessageHeader(head);
    bool moved = forwardNetmail(*state, *file, header, 0, name, areaIndex);
    lastFileOpen = file->isOpen();
    return moved;
  }
  bool lastFileOpen = false;
  MessageHeader header; // the scan's header in hand, as forwarding leaves it
};

TEST_F(Forwarding, FourAttributeCasesWithTheirFilesAndTrailers) {
  struct Case {
    bool crash, move;
    uint16_t attribute;
  } cases[] = {{false, true, 0x0181},
               {true, true, 0x0183},
               {false, false, 0x0185},
               {true, false, 0x0187}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    SetUp();
    std::filesystem::remove(dir / "NET/42.msg"); // the copy of the case before
    console.captured.clear();
    bool moved = forward(rule("sysop", 100, 7, c.crash, c.move));

    MessageHeader copy = source;
    copy.timesRead = 0;
    copy.cost = 0;
    copy.origNet = 250;
    copy.origNode = 15;
    copy.destNet = 100;
    copy.destNode = 7;
    copy.attribute = c.attribute;
    EXPECT_EQ(dir.read("NET/42.msg"),
              messageBytes(copy,
                           "Hello\r\nWorld\r\n----\r\n * Forwarded by Quillbox 2.06! on "
                           "250/15\r\n"));
    EXPECT_EQ(header, copy);
    EXPECT_EQ(state->netmailHigh, 42);
    EXPECT_EQ(moved, c.move);
    EXPECT_FALSE(lastFileOpen);
    if (c.move) {
      EXPECT_FALSE(dir.exists("MSGS/1/7.msg"));
    } else {
      MessageHeader kept = source;
      kept.attribute |= kAttrReceived;
      EXPECT_EQ(
          dir.read("MSGS/1/7.msg"),
          messageBytes(kept, sourceText +
                                 "----\r\n * Has been forwarded to 100/7 by Quillbox "
                                 "2.06!\r\n"));
    }
    EXPECT_EQ(console.captured, " Forwarding.. " + kWipe14);
  }
}

TEST_F(Forwarding, OnlyTheCopyIsReaddressedAndItsTextIsCutAsBefore) {
  sourceText = std::string("\x01INTL 2:250/16 1:300/9\r\x01TOPT 3\rHi\0hidden\r\n"
                           "Bye\r\0",
                           47);
  dir.write("MSGS/1/7.msg", messageBytes(source, sourceText));
  forward(rule("Sysop", 100, 7, false, false));
  std::string copy = dir.read("NET/42.msg").substr(MessageHeader::kSize);
  EXPECT_EQ(copy, "\x01INTL 2:100/7 2:250/15\rHiBye\r----\r\n * Forwarded by Quillbox "
                  "2.06! on 250/15\r\n");
  EXPECT_EQ(dir.read("MSGS/1/7.msg").substr(MessageHeader::kSize, sourceText.size()),
            sourceText);
}

TEST_F(Forwarding, CopiesOfOneRunTakeConsecutiveNumbers) {
  forward(rule("Sysop", 1, 1, false, false));
  dir.write("MSGS/1/8.MSG", messageBytes(source, ""));
  forward(rule("Sysop", 1, 1, false, false), 0, "MSGS\\1\\8.msg");
  EXPECT_TRUE(dir.exists("NET/42.msg"));
  EXPECT_TRUE(dir.exists("NET/43.msg"));
  EXPECT_EQ(state->netmailHigh, 43);
}

// A file that holds the copy's number already, in any letter case, is never replaced:
// it may be a message that arrived since the directory was read. The copy takes the
// next free number.
TEST_F(Forwarding, ACopyNeverReplacesAFileOfItsNumber) {
  for (const char* taken : {"NET/42.msg", "NET/42.MSG"}) {
    SCOPED_TRACE(taken);
    SetUp();
    dir.write(taken, "arrived meanwhile");
    dir.write("NET/43.Msg", "and this one");
    forward(rule("Sysop", 1, 1, false, true));
    EXPECT_EQ(dir.read(taken), "arrived meanwhile");
    EXPECT_EQ(dir.read("NET/43.Msg"), "and this one");
    EXPECT_EQ(state->netmailHigh, 44);
    EXPECT_EQ(readHeader(dir, "NET/44.msg").toName.text(), "Sysop");
    EXPECT_EQ(dir.list("NET").size(), 4u); // 41, the two in the way, and the copy
    std::filesystem::remove(dir / taken);
    std::filesystem::remove(dir / "NET/43.Msg");
    std::filesystem::remove(dir / "NET/44.msg");
  }
}

TEST_F(Forwarding, NothingLeavesAnEchoArea) {
  std::string before = messageBytes(source, sourceText);
  dir.write("ECHO/7.msg", before);
  EXPECT_FALSE(forward(rule("Sysop", 1, 1, true, true), 1, "ECHO\\7.msg"));
  EXPECT_TRUE(lastFileOpen);
  EXPECT_EQ(console.captured, "");
  EXPECT_EQ(dir.read("ECHO/7.msg"), before);
  EXPECT_EQ(dir.list("NET"), std::vector<std::string>{"41.msg"});
  EXPECT_EQ(state->netmailHigh, 41);
  EXPECT_EQ(header, source);
}

TEST_F(Forwarding, ACopyThatCannotBeWrittenLeavesTheSourceAsItWas) {
  std::string before = messageBytes(source, sourceText);
  struct Case {
    const char* what;
    std::string netmailPath;
    uint16_t netmailHigh;
    std::string copyName;
  } cases[] = {
      {"netmail directory missing", "NOPE\\", 41, "NOPE\\42.msg"},
      {"no number left for the copy", "NET\\", 65535, "NET\\0.msg"},
  };
  for (const Case& c : cases) {
    for (bool move : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (move ? ", move" : ", keep"));
      SetUp();
      console.captured.clear();
      setNetmail(c.netmailPath, 250, 15);
      state->netmailHigh = c.netmailHigh;
      EXPECT_FALSE(forward(rule("Sysop", 1, 1, false, move)));
      EXPECT_EQ(dir.read("MSGS/1/7.msg"), before);
      EXPECT_EQ(state->netmailHigh, c.netmailHigh);
      EXPECT_EQ(header, source);
      EXPECT_EQ(dir.list("NET"), std::vector<std::string>{"41.msg"});
      EXPECT_EQ(console.captured,
                " Forwarding.. " + kWipe14 + "\nCould not write the forwarded copy " +
                    c.copyName + "; MSGS\\1\\7.msg is left as it was.\n");
    }
  }
}

// Ctrl-C while the copy is being written: the part written is removed with the run,
// and the source, not yet touched, stays whole.
TEST_F(Forwarding, AnInterruptWhileTheCopyIsWrittenLeavesNoPartOfIt) {
  std::string before = messageBytes(source, sourceText);
  for (bool move : {true, false}) {
    SCOPED_TRACE(move ? "move" : "keep");
    EXPECT_EXIT(
        {
          installInterruptHandler("", 1);
          test::interruptWhenAFileGrowsPast(100); // the copy takes 250 bytes
          forward(rule("Sysop", 1, 1, false, move));
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(dir.read("MSGS/1/7.msg"), before);
    EXPECT_EQ(dir.list("NET"), std::vector<std::string>{"41.msg"});
  }
}

TEST_F(Forwarding, SwitchAliasRewritesTheAddresseeInPlace) {
  MessageHeader h = makeHeader("Fred", "Long Alias Of Somebody", 0x0500);
  dir.write("MSGS/1/3.msg", messageBytes(h, std::string("text\0", 5)));
  state->control.aliases = {pair("long alias of somebody", "Bob")};
  auto file = openBoardFile(state->files, "MSGS\\1\\3.msg", OpenMode::readWrite);
  ASSERT_TRUE(file);
  header = h;
  switchAlias(*state, header, 0);
  writeSwitchedHeader(*state, *file, header, h, HeaderExtent::whole, "MSGS\\1\\3.msg");
  std::array<uint8_t, 5> behind{};
  auto got = file->read(behind);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 5u); // the file stands right behind the header
  EXPECT_TRUE(file->close());

  MessageHeader expected = h;
  expected.toName.set("Bob"); // the old name's bytes behind the NUL stay
  EXPECT_EQ(header, expected);
  std::string bytes = dir.read("MSGS/1/3.msg");
  EXPECT_EQ(bytes, messageBytes(expected, std::string("text\0", 5)));
  EXPECT_EQ(bytes.substr(36, 13), std::string("Bob\0 Alias Of", 13));
  EXPECT_EQ(console.captured, " Switching names.. " + std::string(19, '\b') +
                                  std::string(19, ' ') + std::string(19, '\b'));
}

} // namespace
} // namespace qb
