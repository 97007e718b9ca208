/*
 * Runs scanAreas over small boards of real message files in a scratch directory and checks what it
 * shows, records, stores and rewrites. A test puts areas, rules and stored progress into the
 * state, writes message files, scans, and then compares console bytes, mail entries and the files
 * left on disk. The state lives on between scans of a test, so a second scan starts from the
 * numbers the first one stored. The per-area records do not travel by themselves: a scan reads
 * previousScan and fills areaScan, and a test that wants them used must copy one to the other in
 * between.
 */
#include "quillbox/scan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "quillbox/boardstate_test.h"
#include "quillbox/usermailbase.h"
#include "tests/support/directoryreads.h"

namespace qb {
namespace {

using test::BoardState;
using test::makeHeader;
using Entries = std::vector<MailEntry>;

// Area paths in the control data are in board form with backslashes, while the files are written
// under host paths with forward slashes. The area numbers 1, 2 and 9 differ from the indices 0, 1
// and 2 on purpose: entries and console lines carry the number, area() and areaScan take the
// index.
class Scan : public BoardState {
protected:
  // Table tests call this again for each case, besides the one call the framework makes before a
  // test. It sets up areas, users and an empty user base; message files are the case's own
  // business, so cases overwrite or remove what an earlier one left.
  void SetUp() override {
    setAreas({{1, "MSGS\\1\\"}, {2, "MSGS\\2\\"}, {9, "NET\\"}});
    // The path equals that of area 9, and the scan knows its netmail area by that comparison. As
    // area 9 comes last, copies forwarded out of areas 1 and 2 are already there when its
    // directory is listed.
    setNetmail("NET\\", 250, 15);
    setUsers({"John Smith", "Mary Major", "Sysop", "Watcher One", "Watcher Two", "All",
              "Bob B", "Carl C"});
    makeEmptyUserBase(*state);
  }
  void message(std::string_view relative, std::string_view from, std::string_view to,
               uint16_t attribute = 0) {
    // The length 4 keeps the closing NUL in the text; without it the string would end at the NUL
    // and the file would be a byte shorter.
    dir.write(relative,
              messageBytes(makeHeader(from, to, attribute), std::string("Hi\r\0", 4)));
  }
  bool scan() {
    // Output is dropped before the run, so what a test finds afterwards belongs to the latest scan
    // alone.
    console.captured.clear();
    return scanAreas(*state);
  }
  // The message numbers the scan showed, in order.
  std::vector<int> shownNumbers() const {
    std::vector<int> numbers;
    const std::string& out = console.captured;
    // The search moves on by one place, not four, because backspaces can run together. After an
    // alias note, 19 backspaces meet the 4 before the next number: of the 23, only the match at
    // offset 19 has a digit behind it. Steps of four would try offset 16 and then miss it. Four
    // digits are taken, so a number above 9999 would come back cut.
    for (size_t at = out.find("\b\b\b\b"); at != std::string::npos;
         at = out.find("\b\b\b\b", at + 1))
      if (at + 8 <= out.size() && std::isdigit(static_cast<unsigned char>(out[at + 4])))
        numbers.push_back(std::stoi(out.substr(at + 4, 4)));
    return numbers;
  }
  AreaRecord& area(size_t index) { return state->control.areas[index]; }
};

TEST_F(Scan, ConsoleBytesOfASmallCompile) {
  message("MSGS/1/1.msg", "Fred", "John Smith");
  message("MSGS/1/2.MSG", "Fred", "Mary Major", kAttrPrivate);
  EXPECT_TRUE(scan());
  // The number is printed over the four blanks that end the area's line, which is why the
  // backspaces follow them directly. Empty areas leave those blanks standing.
  EXPECT_EQ(console.captured, "\n"
                              "\r\x1b[K\rCompiling area  1 :    \b\b\b\b0001\b\b\b\b0002"
                              "\r\x1b[K\rCompiling area  2 :    "
                              "\r\x1b[K\rCompiling area  9 :    "
                              "\n\nAreas were accessed in the following order:\n"
                              " 1  2  9 ");
  EXPECT_EQ(area(0).lastMsgNumber, 2);
  EXPECT_EQ(area(0).lastToName.text(), "Mary Major");
  // No header was read in the empty areas: they keep the last one read.
  EXPECT_EQ(area(1).lastMsgNumber, 0);
  EXPECT_EQ(area(1).lastToName.text(), "Mary Major");
  // An entry reads area number, message number, flags. The final 1 in Mary's entry is the private
  // bit of her message.
  EXPECT_EQ(entriesOf("John Smith"), (Entries{{1, 1, 0}}));
  EXPECT_EQ(entriesOf("Mary Major"), (Entries{{1, 2, 1}}));
}

// No earlier record is handed over here, so the stored number and addressee have to decide. With 7
// stored and message 7 still addressed to John Smith, the scan goes on at 8. A name differing only
// in case counts as a mismatch, and number 12 has no file to read, so both start over from the
// lowest message, 5.
TEST_F(Scan, StoredProgressChoosesCompileUpdateOrRecompile) {
  struct Case {
    const char* what;
    uint16_t lastNumber;
    const char* lastTo;
    const char* line;
    std::vector<int> shown;
    bool changed;
  } cases[] = {
      {"nothing stored", 0, "", "Compiling", {5, 6, 7, 8, 9}, true},
      {"stored pair matches", 7, "John Smith", "Updating", {8, 9}, true},
      {"nothing new", 9, "Mary Major", "Updating", {}, false},
      {"addressee differs in case only",
       7,
       "john smith",
       "Recompiling",
       {5, 6, 7, 8, 9},
       true},
      {"stored message purged",
       12,
       "John Smith the Elder",
       "Recompiling",
       {5, 6, 7, 8, 9},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    setAreas({{1, "MSGS\\1\\"}});
    for (int n = 5; n <= 9; ++n)
      message("MSGS/1/" + std::to_string(n) + ".msg", "Fred",
              n == 9 ? "Mary Major" : "John Smith");
    area(0).lastMsgNumber = c.lastNumber;
    area(0).lastToName.set(c.lastTo);
    // False needs both halves: no number examined and the stored number unmoved. With 9 stored and
    // 9 the highest, neither happens.
    EXPECT_EQ(scan(), c.changed);
    EXPECT_NE(
        console.captured.find(std::string("\r\x1b[K\r") + c.line + " area  1 :    "),
        std::string::npos);
    EXPECT_EQ(shownNumbers(), c.shown);
    EXPECT_EQ(area(0).lastMsgNumber, 9);
    UserName last; // with zeros behind it, whatever was stored before
    last.set("Mary Major");
    EXPECT_EQ(area(0).lastToName, last);
  }
}

// A scan, then what the next update makes of the area with the record that the first
// scan left (as AREASCAN.CTL hands it on), after the board or a tosser changed it.
TEST_F(Scan, TheStoredRecordTellsTheExaminedMessageFromANewOne) {
  using Change = std::function<void(const test::ScratchDir&)>;
  // The texts are kept by value: the change runs long after the table is built.
  auto replaceTop = [](const std::string& from, const std::string& subject,
                       const std::string& date, const std::string& text) {
    return [=](const test::ScratchDir& d) {
      // The replacement keeps the number 3 and the addressee John Smith, which is all the control
      // file remembers. Telling it from the old message is left to the record's header digest,
      // file length and message count.
      d.write("MSGS/1/3.msg",
              messageBytes(makeHeader(from, "John Smith", 0, subject, date), text));
    };
  };
  struct Case {
    const char* what;
    Change change;
    bool keepRecord;
    const char* line;
    std::vector<int> shown;
  } cases[] = {
      {"nothing changed", [](const test::ScratchDir&) {}, true, "Updating", {}},
      {"the board marks the top message received and counts a read",
       [](const test::ScratchDir& d) {
         // Reading a message on the board sets its received bit and read count. The update
         // expected here holds only if the digest leaves both out; otherwise a read of the top
         // message would recompile the area.
         MessageHeader h = makeHeader("Fred", "John Smith", kAttrReceived);
         h.timesRead = 4;
         d.write("MSGS/1/3.msg", messageBytes(h, std::string("Hi\r\0", 4)));
       },
       true,
       "Updating",
       {}},
      {"a new message to the same addressee under the top number, later date",
       replaceTop("Fred", "Subject", "22 Dec 26  01:00:01", std::string("Hi\r\0", 4)),
       true,
       "Recompiling",
       {1, 2, 3}},
      {"... from another sender",
       replaceTop("Ann", "Subject", "22 Dec 26  01:00:00", std::string("Hi\r\0", 4)),
       true,
       "Recompiling",
       {1, 2, 3}},
      {"... with another subject",
       replaceTop("Fred", "Re: it", "22 Dec 26  01:00:00", std::string("Hi\r\0", 4)),
       true,
       "Recompiling",
       {1, 2, 3}},
      {"... with only its text differing in length",
       replaceTop("Fred", "Subject", "22 Dec 26  01:00:00", std::string("Hello\r\0", 7)),
       true,
       "Recompiling",
       {1, 2, 3}},
      {"a message below the top deleted",
       [](const test::ScratchDir& d) { std::filesystem::remove(d / "MSGS/1/2.msg"); },
       true,
       "Recompiling",
       {1, 3}},
      {"without the record the new top message passes, as it always did",
       replaceTop("Ann", "Other", "23 Dec 26  09:00:00", std::string("Hi\r\0", 4)),
       false,
       "Updating",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    setAreas({{1, "MSGS\\1\\"}});
    // All three files are written afresh, which also brings back the message 2 that one of the
    // cases deletes.
    for (int n = 1; n <= 3; ++n)
      message("MSGS/1/" + std::to_string(n) + ".msg", "Fred", "John Smith");
    scan();
    ASSERT_EQ(area(0).lastMsgNumber, 3);
    // The record is handed on by hand between the two scans. The case without it leaves the list
    // empty, and then a new message under number 3 with the same addressee goes unnoticed.
    state->previousScan.clear();
    if (c.keepRecord)
      state->previousScan = {state->areaScan[0]};
    c.change(dir);
    scan();
    EXPECT_NE(
        console.captured.find(std::string("\r\x1b[K\r") + c.line + " area  1 :    "),
        std::string::npos);
    EXPECT_EQ(shownNumbers(), c.shown);
  }
}

// The record of the top message describes it as the rules left it, whether the
// update examined it or only checked it: the next updates find it unchanged.
TEST_F(Scan, TheStoredRecordDescribesTheTopMessageAsTheRulesLeftIt) {
  struct Case {
    const char* what;
    const char* to;
    uint16_t attribute;
    std::vector<int> firstShown; // the netmail area shows the copy as a new message
  } cases[] = {
      {"no rule", "John Smith", 0, {2}},
      {"an alias rewrites its addressee in place", "Johnny", 0, {2}},
      {"forwarding keeps it, marked received and with a note behind it",
       "Bill Bond",
       0,
       {2, 2}},
      {"received, so passed over", "John Smith", kAttrReceived, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // Both directories are emptied so that numbering starts alike in each case: a netmail copy
    // left from an earlier case would make the next one 3.msg instead of 2.msg.
    std::filesystem::remove_all(dir / "MSGS");
    std::filesystem::remove_all(dir / "NET");
    std::filesystem::create_directories(dir / "NET");
    setAreas({{1, "MSGS\\1\\"}, {9, "NET\\"}});
    state->control.aliases = {pair("Johnny", "John Smith")};
    // The last argument, false, keeps the source message. Forwarding closes its file, so the scan
    // cannot take the record from the open file and reads the message again from disk when it
    // stores the progress.
    state->control.netmailRules = {rule("Bill Bond", 100, 8, false, false)};
    message("MSGS/1/1.msg", "Fred", "Mary Major");
    scan();
    message("MSGS/1/2.msg", "Fred", c.to, c.attribute);
    // The first run examines message 2 and stores its record. The second examines nothing and
    // stores a record from what its check read, and the third shows that this one fits as well.
    for (int run = 0; run < 3; ++run) {
      state->previousScan = {state->areaScan[0], state->areaScan[1]};
      scan();
      EXPECT_NE(console.captured.find("Updating area  1"), std::string::npos) << run;
      EXPECT_EQ(shownNumbers(), run == 0 ? c.firstShown : std::vector<int>{}) << run;
    }
  }
}

// A recompile that finds another message under the top number, which a rule then
// changes: what the check read of it no longer holds, and the record says what stands.
TEST_F(Scan, ATopMessageThatARuleChangesInARecompileIsStoredAsChanged) {
  setAreas({{1, "MSGS\\1\\"}, {9, "NET\\"}});
  std::filesystem::create_directories(dir / "NET");
  state->control.netmailRules = {rule("Bill Bond", 100, 8, false, false)};
  for (int n = 1; n <= 3; ++n)
    message("MSGS/1/" + std::to_string(n) + ".msg", "Fred", "John Smith");
  scan();
  // The stored addressee is John Smith, so the check fails, but it has by then read message 3 as
  // it stood before the rule. Had scanArea not cleared that reading, storeProgress would find its
  // number equal to 3 and store the unforwarded state, and the last scan would recompile.
  message("MSGS/1/3.msg", "Fred", "Bill Bond");
  state->previousScan = {state->areaScan[0], state->areaScan[1]};
  scan();
  ASSERT_NE(console.captured.find("Recompiling area  1"), std::string::npos);
  state->previousScan = {state->areaScan[0], state->areaScan[1]};
  scan();
  EXPECT_NE(console.captured.find("Updating area  1"), std::string::npos);
  EXPECT_EQ(shownNumbers(), std::vector<int>{});
}

// The record keeps the name the area's title file stands under, from the listing the
// scan reads anyway, so that the notice writer need not look for it.
TEST_F(Scan, TheRecordNamesTheTitleFileAsItStands) {
  message("MSGS/1/1.msg", "Fred", "John Smith");
  dir.write("MSGS/1/Dir.Bbs", "Chat\r\n");
  message("MSGS/2/1.msg", "Fred", "John Smith");
  std::filesystem::create_directories(dir / "NET");
  // Created after the files are in place, right before the scan whose directory reads it is to
  // count.
  test::DirectoryReads reads(dir.path());
  scan();
  EXPECT_EQ(state->areaScan[0].titleName.text(), "Dir.Bbs");
  EXPECT_EQ(state->areaScan[1].titleName.text(), "");
  // The netmail directory for its highest number, then each area's once.
  EXPECT_EQ(reads.count(), 4u);
}

TEST_F(Scan, ARecordOfAnotherAreaOrNumberIsNotUsed) {
  setAreas({{1, "MSGS\\1\\"}});
  for (int n = 1; n <= 3; ++n)
    message("MSGS/1/" + std::to_string(n) + ".msg", "Fred", "John Smith");
  scan();
  AreaScanRecord record = state->areaScan[0];
  // The digest is compared with itself, so this pins the other fields: area 1, last number 3,
  // three messages, and a length of the header plus the four bytes of text.
  EXPECT_EQ(
      record,
      (AreaScanRecord{
          1, 3, kLastMessageRead, 3, record.headerDigest, MessageHeader::kSize + 4, {}}));
  // A record whose count disagrees would recompile the area, were it used.
  record.messageCount = 9;
  // Each case spoils one half of the key, first the area, then the number. The wrong count of 9
  // would show at once if such a record were used all the same.
  struct Case {
    int16_t area;
    uint16_t lastMsgNumber;
  } cases[] = {{2, 3}, {1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area * 100 + c.lastMsgNumber);
    AreaScanRecord other = record;
    other.area = c.area;
    other.lastMsgNumber = c.lastMsgNumber;
    state->previousScan = {other};
    scan();
    EXPECT_NE(console.captured.find("Updating area  1"), std::string::npos);
  }
  // The counterpart to the loop: the same wrong count under the right area and number is used, and
  // the area recompiles.
  state->previousScan = {record};
  scan();
  EXPECT_NE(console.captured.find("Recompiling area  1"), std::string::npos);
}

TEST_F(Scan, AMessageMovedAwayFromTheTopLeavesTheOneBelowAsProgress) {
  setAreas({{1, "MSGS\\1\\"}, {9, "NET\\"}});
  std::filesystem::create_directory(dir / "NET");
  message("MSGS/1/1.msg", "Fred", "John Smith");
  message("MSGS/1/2.msg", "Fred", "Mary Major");
  message("MSGS/1/3.msg", "Fred", "Mary Major");
  // The last argument, true, deletes the source after copying. Messages 2 and 3 leave area 1, and
  // storeProgress passes their numbers over and settles on 1.
  state->control.netmailRules = {rule("Mary Major", 100, 7, false, true)};
  scan();
  EXPECT_EQ(dir.list("MSGS/1"), std::vector<std::string>{"1.msg"});
  EXPECT_EQ(area(0).lastMsgNumber, 1);
  EXPECT_EQ(area(0).lastToName.text(), "John Smith");
  size_t users = state->base.users.size();

  for (int run = 0; run < 2; ++run) {
    state->previousScan = {state->areaScan[0], state->areaScan[1]};
    EXPECT_FALSE(scan());
    // The carriage return right behind the blanks is the start of the next area's line, so no
    // number was shown in between.
    EXPECT_NE(console.captured.find("Updating area  1 :    \r"), std::string::npos);
    EXPECT_EQ(state->base.users.size(), users);
    EXPECT_EQ(entriesOf("Mary Major"), (Entries{{9, 2, 1}, {9, 3, 1}}));
  }
  // A tosser numbers its next message above what is left: it is examined.
  message("MSGS/1/2.msg", "Fred", "Mary Major");
  EXPECT_TRUE(scan());
  // The 2 is the new message in area 1; the 4 is its copy, numbered after 3.msg and then scanned
  // in area 9.
  EXPECT_EQ(shownNumbers(), (std::vector<int>{2, 4}));
  EXPECT_EQ(dir.list("NET"), (std::vector<std::string>{"2.msg", "3.msg", "4.msg"}));

  // An area left with no message at all starts again from its lowest.
  std::filesystem::remove(dir / "MSGS/1/1.msg");
  message("MSGS/1/5.msg", "Fred", "Mary Major");
  scan();
  // Number 1 was stored but its file is gone, so the area recompiles from just below its lowest,
  // 5. That message is moved away too, leaving nothing to store, and 0 makes the next scan compile
  // the area.
  EXPECT_EQ(area(0).lastMsgNumber, 0);
  EXPECT_EQ(dir.list("MSGS/1"), std::vector<std::string>{});
  EXPECT_TRUE(entriesOf("John Smith").empty()); // his message is gone
}

TEST_F(Scan, GapsAndNamesWithoutDigitsArePassedOverButCount) {
  setAreas({{1, "MSGS\\1\\"}, {2, "MSGS\\2\\"}});
  message("MSGS/1/1.msg", "Fred", "John Smith");
  message("MSGS/1/2.msg", "Fred", "John Smith");
  message("MSGS/1/5.msg", "Fred", "John Smith");
  area(0).lastMsgNumber = 2;
  area(0).lastToName.set("John Smith");
  // A name with no leading digit counts as 0: the lowest is 0 and a compile starts at 1.
  message("MSGS/2/readme.msg", "Fred", "Mary Major");
  message("MSGS/2/3.msg", "Fred", "Mary Major");
  message("MSGS/2/4.MSG", "Fred", "Mary Major");
  EXPECT_TRUE(scan());
  // Area 1 goes on behind its stored 2; 3 and 4 have no file and are skipped before the number is
  // shown. Area 2 tries 1 and 2 in the same way, then shows 3 and 4.
  EXPECT_EQ(shownNumbers(), (std::vector<int>{5, 3, 4}));
  EXPECT_EQ(area(0).lastMsgNumber, 5);
  EXPECT_EQ(area(1).lastMsgNumber, 4);
  EXPECT_EQ(entriesOf("John Smith"), (Entries{{1, 5, 0}}));
  EXPECT_EQ(entriesOf("Mary Major"), (Entries{{2, 3, 0}, {2, 4, 0}}));
}

TEST_F(Scan, ARecompileRebuildsTheAreasEntriesAndLeavesOthers) {
  setAreas({{1, "MSGS\\1\\"}, {2, "MSGS\\2\\"}});
  for (int n = 1; n <= 3; ++n)
    message("MSGS/1/" + std::to_string(n) + ".msg", "Fred", "John Smith");
  message("MSGS/2/1.msg", "Fred", "John Smith");
  message("MSGS/2/2.msg", "Sysop", "All");
  state->control.generals = {pair("Sysop", "All")};
  scan();
  // The board renumbers area 1: 3 goes, 2 becomes private, 1 is now Mary's.
  std::filesystem::remove(dir / "MSGS/1/3.msg");
  message("MSGS/1/2.msg", "Fred", "John Smith", kAttrPrivate);
  message("MSGS/1/1.msg", "Fred", "Mary Major");
  scan();
  EXPECT_NE(console.captured.find("Recompiling area  1"), std::string::npos);
  EXPECT_NE(console.captured.find("Updating area  2"), std::string::npos);
  // The entry of area 2 was left in place and the rebuilt one added behind it, so area 2 comes
  // first. The private bit that message 2 has gained shows as flag 1.
  EXPECT_EQ(entriesOf("John Smith"), (Entries{{2, 1, 0}, {1, 2, 1}}));
  EXPECT_EQ(entriesOf("Mary Major"), (Entries{{1, 1, 0}}));
  EXPECT_EQ(state->base.general.entries, (Entries{{2, 2, 0}}));
  EXPECT_EQ(area(0).lastMsgNumber, 2);
}

TEST_F(Scan, ReceivedMessagesAreShownButNotRecordedUnlessReceivedMailIsShown) {
  setAreas({{1, "MSGS\\1\\"}});
  message("MSGS/1/1.msg", "Fred", "John Smith");
  message("MSGS/1/2.msg", "Fred", "Mary Major", kAttrReceived | kAttrPrivate);
  scan();
  // The number is shown before the received bit is looked at, so message 2 appears here though it
  // gets no entry.
  EXPECT_EQ(shownNumbers(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(entriesOf("Mary Major").empty());
  EXPECT_EQ(area(0).lastToName.text(), "Mary Major");

  makeEmptyUserBase(*state);
  // Without this the stored 2 would still fit, and the second scan would find nothing new to
  // examine.
  area(0).lastMsgNumber = 0;
  state->control.header.showReceived = 1;
  scan();
  // The flags are the private bit, 1, plus the received bit, 4.
  EXPECT_EQ(entriesOf("Mary Major"), (Entries{{1, 2, 5}}));
}

TEST_F(Scan, AShortMessageFileReadsItsMissingBytesAsZero) {
  setAreas({{1, "MSGS\\1\\"}});
  message("MSGS/1/1.msg", "Fred", "Mary Major", kAttrPrivate | kAttrReceived);
  // Sender and the start of the addressee only: no attribute bytes, so nothing of the
  // header read before may show through as RECV.
  std::string head = messageBytes(makeHeader("Fred", "John Smith"), "");
  dir.write("MSGS/1/2.msg", head.substr(0, 60));
  scan();
  EXPECT_EQ(entriesOf("John Smith"), (Entries{{1, 2, 0}}));
  EXPECT_EQ(dir.read("MSGS/1/2.msg"), head.substr(0, 60)); // nothing written to it
}

// The pairs are walked once, each tested against the name as it now stands and without regard to
// case. In the first table row ALIAS A becomes Bob B and then Carl C. In the second, the pair for
// bob b is already behind when Bob B appears, so the walk stops there after one switch.
TEST_F(Scan, AliasPairsChainInListOrder) {
  struct Case {
    std::vector<NamePair> aliases;
    std::string finalName;
    size_t rewrites;
  } cases[] = {
      {{pair("Alias A", "Bob B"), pair("bob b", "Carl C")}, "Carl C", 2},
      {{pair("bob b", "Carl C"), pair("Alias A", "Bob B")}, "Bob B", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finalName);
    SetUp();
    setAreas({{1, "MSGS\\1\\"}});
    message("MSGS/1/1.msg", "Fred", "ALIAS A");
    state->control.aliases = c.aliases;
    scan();
    EXPECT_EQ(test::readHeader(dir, "MSGS/1/1.msg").toName.text(), c.finalName);
    // The entry is made after the rules have run, so no user under the old name or the name in
    // between gets mail.
    EXPECT_EQ(usersWithMail(), std::vector<std::string>{c.finalName});
    // The note is 19 characters long: backspaces return to its start, blanks wipe it, and
    // backspaces return again, so the next number lands in the right place.
    std::string note = " Switching names.. " + std::string(19, '\b') +
                       std::string(19, ' ') + std::string(19, '\b');
    std::string shown = "\b\b\b\b0001";
    for (size_t i = 0; i < c.rewrites; ++i)
      shown += note;
    EXPECT_NE(console.captured.find(shown + "\n\nAreas"), std::string::npos);
  }
}

// A chain of pairs is one write of its last name; pairs that give the addressee back
// byte for byte leave the file as it stood, its time of change too. A header the
// file holds only in part is written whole all the same, as a single switch would.
TEST_F(Scan, AliasSwitchingWritesOnlyAHeaderThatChanged) {
  struct Case {
    const char* name;
    std::vector<NamePair> aliases;
    bool shortFile;
    bool written;
  } cases[] = {
      {"a chain", {pair("Alias A", "Bob B"), pair("bob b", "Carl C")}, false, true},
      {"the same bytes back",
       {pair("Alias A", "Bob B"), pair("bob b", "ALIAS A")},
       false,
       false},
      {"back in another case",
       {pair("Alias A", "Bob B"), pair("bob b", "Alias A")},
       false,
       true},
      {"the same bytes back to a short file",
       {pair("Alias A", "Bob B"), pair("bob b", "ALIAS A")},
       true,
       true},
  };
  // A date far back makes a write visible: any change to the file moves its time away from this
  // one.
  const timespec old[2] = {{946684800, 0}, {946684800, 0}}; // 1 January 2000
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    setAreas({{1, "MSGS\\1\\"}});
    std::string bytes =
        messageBytes(makeHeader("Fred", "ALIAS A"), std::string("Hi\r\0", 4));
    if (c.shortFile)
      bytes.resize(60);
    dir.write("MSGS/1/1.msg", bytes);
    std::string path = (dir / "MSGS/1/1.msg").string();
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    state->control.aliases = c.aliases;
    scan();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Names that match without regard to case are still compared by bytes for writing, so ALIAS A
    // turned into Alias A is a change and ALIAS A given back is none.
    EXPECT_EQ(st.st_mtim.tv_sec != old[1].tv_sec, c.written);
    if (!c.written)
      EXPECT_EQ(dir.read("MSGS/1/1.msg"), bytes);
    else
      EXPECT_EQ(dir.read("MSGS/1/1.msg").size(), c.shortFile ? 190u : bytes.size());
    // The note comes with the switching, not with the write, so it shows even where the file is
    // left untouched.
    EXPECT_NE(console.captured.find("Switching"), std::string::npos);
  }
}

TEST_F(Scan, OnlyTheLastAlertPairWatchingAnAddresseeCounts) {
  setAreas({{1, "MSGS\\1\\"}});
  message("MSGS/1/1.msg", "Fred", "john smith", kAttrPrivate);
  state->control.alerts = {pair("Watcher One", "John Smith"),
                           pair("Watcher Two", "JOHN SMITH")};
  scan();
  // A later matching pair replaces the one found before, so Watcher One gets nothing. The
  // watcher's entry is recorded after the addressee's and with the same flags.
  EXPECT_EQ(usersWithMail(), (std::vector<std::string>{"john smith", "Watcher Two"}));
  EXPECT_EQ(entriesOf("Watcher Two"), (Entries{{1, 1, 1}}));
}

// A general pair must match on both sides, sender first and addressee second. Message 1 does,
// whatever the case of its letters; message 2 has the right addressee but comes from Fred, so it
// is ordinary mail for the user All.
TEST_F(Scan, GeneralMailGoesToTheGeneralListOnly) {
  setAreas({{1, "MSGS\\1\\"}});
  message("MSGS/1/1.msg", "SYSOP", "all");
  message("MSGS/1/2.msg", "Fred", "All");
  state->control.generals = {pair("Sysop", "All")};
  scan();
  EXPECT_EQ(state->base.general.entries, (Entries{{1, 1, 0}}));
  EXPECT_EQ(entriesOf("All"), (Entries{{1, 2, 0}}));
}

TEST_F(Scan, ForwardedMessagesAndTheNetmailAreaScannedLast) {
  message("NET/41.msg", "Far Away", "Sysop");
  message("MSGS/1/1.msg", "Fred", "Mary Major");
  message("MSGS/1/2.msg", "Fred", "John Smith");
  message("MSGS/1/3.msg", "Fred", "Sysop");
  state->control.netmailRules = {rule("Mary Major", 100, 7, false, false),
                                 rule("John Smith", 100, 8, true, true)};
  state->control.alerts = {pair("Watcher One", "John Smith")};
  scan();
  // The highest netmail number is found once before the areas are scanned, 41 here, and the copies
  // count on from it: Mary's is 42 and John's 43.
  EXPECT_EQ(dir.list("NET"), (std::vector<std::string>{"41.msg", "42.msg", "43.msg"}));
  EXPECT_EQ(dir.list("MSGS/1"), (std::vector<std::string>{"1.msg", "3.msg"}));
  // The two values differ in the received bit, 4, and in bit 2. Only the copy of the kept message
  // has the received bit, so area 9 passes it over, while the moved message's copy is recorded
  // there.
  EXPECT_EQ(test::readHeader(dir, "NET/42.msg").attribute, 0x0185);
  EXPECT_EQ(test::readHeader(dir, "NET/43.msg").attribute, 0x0183);
  // The kept source takes the copy's flags; its copy carries RECV and is passed over.
  EXPECT_EQ(entriesOf("Mary Major"), (Entries{{1, 1, 5}}));
  // The moved message is recorded where its copy now lies, for its addressee and its
  // watcher alike, and nowhere else.
  EXPECT_EQ(entriesOf("John Smith"), (Entries{{9, 43, 1}}));
  EXPECT_EQ(entriesOf("Watcher One"), (Entries{{9, 43, 1}}));
  EXPECT_EQ(entriesOf("Sysop"), (Entries{{1, 3, 0}, {9, 41, 0}}));
  EXPECT_EQ(shownNumbers(), (std::vector<int>{1, 2, 3, 41, 42, 43}));
  EXPECT_EQ(area(2).lastMsgNumber, 43);
}

TEST_F(Scan, AMovedMessageMeetsNoLaterRule) {
  setAreas({{1, "MSGS\\1\\"}, {9, "NET\\"}});
  message("MSGS/1/1.msg", "Fred", "John Smith");
  std::filesystem::create_directory(dir / "NET");
  state->control.netmailRules = {rule("John Smith", 1, 1, false, true),
                                 rule("john smith", 2, 2, false, false)};
  scan();
  // An empty netmail area's first copy is 2.msg: 1.msg is a mail processor's.
  EXPECT_EQ(dir.list("NET"), std::vector<std::string>{"2.msg"});
  // Net 1 belongs to the first rule. The second matches the same name in another case, but the
  // walk through the rules ends once the message has moved.
  EXPECT_EQ(test::readHeader(dir, "NET/2.msg").destNet, 1);
  EXPECT_FALSE(dir.exists("MSGS/1/1.msg"));
}

// The two areas are held back in different places. The scan itself applies no forwarding rule in
// the netmail area; for the echo area it does call forwardNetmail, which has to leave the message
// alone, and the message is then recorded as usual.
TEST_F(Scan, NothingIsForwardedOutOfEchoOrNetmailAreas) {
  setAreas({{2, "ECHO\\", kAreaEcho}, {9, "NET\\"}});
  message("ECHO/1.msg", "Fred", "John Smith");
  message("NET/1.msg", "Fred", "John Smith");
  state->control.netmailRules = {rule("John Smith", 1, 1, false, true)};
  scan();
  EXPECT_EQ(console.captured.find("Forwarding"), std::string::npos);
  EXPECT_EQ(dir.list("NET"), std::vector<std::string>{"1.msg"});
  EXPECT_EQ(entriesOf("John Smith"), (Entries{{2, 1, 0}, {9, 1, 0}}));
}

TEST_F(Scan, DirectoryReadsDoNotGrowWithTheMessages) {
  auto readsFor = [&](int messages) {
    // A fresh state keeps the run with 60 messages from starting with the progress and entries of
    // the run with 3.
    state = std::make_unique<QuillboxState>(console, diagnostics);
    SetUp();
    std::filesystem::remove_all(dir / "MSGS");
    for (int n = 1; n <= messages; ++n)
      message("MSGS/1/" + std::to_string(n) + ".MSG", "Fred", "John Smith");
    area(0).lastMsgNumber = 1; // the progress check is matched from the same read
    area(0).lastToName.set("John Smith");
    test::DirectoryReads reads(dir.path());
    scan();
    EXPECT_EQ(area(0).lastMsgNumber, messages);
    return reads.count();
  };
  unsigned few = readsFor(3);
  // Equal counts for 3 and 60 messages mean that opening a message costs no further read of its
  // directory.
  EXPECT_EQ(readsFor(60), few);
}

} // namespace
} // namespace qb
