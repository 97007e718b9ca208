#include "records/scanprogress.h"

#include <functional>

#include <gtest/gtest.h>

namespace qb {
namespace {

MessageHeader lastHeader() {
  MessageHeader header;
  header.fromName.set("Fred");
  header.toName.set("John Smith");
  header.subject.set("Modem");
  header.dateText.set("22 Dec 26  01:00:00");
  return header;
}

// Area 3, whose last examined message 7 was to John Smith; AREASCAN.CTL's record says
// the area held 4 messages from 1 to 7 then, and knew message 7's header and length.
struct Progress {
  AreaRecord record;
  std::optional<AreaScanRecord> previous;
  std::vector<uint16_t> numbers{2, 3, 5, 7, 8, 9}; // 8 and 9 arrived since
  std::optional<StoredHeader> last = StoredHeader{lastHeader(), 1200};

  Progress() {
    record.lastMsgNumber = 7;
    record.lastToName.set("John Smith");
    AreaScanRecord scan;
    scan.area = 3;
    scan.lastMsgNumber = 7;
    scan.flags = kLastMessageRead;
    scan.messageCount = 4;
    scan.headerDigest = headerDigest(lastHeader());
    scan.fileLength = 1200;
    previous = scan;
  }

  bool holds() const {
    return progressHolds(record, previous ? &*previous : nullptr, numbers, last);
  }
};

// Every reason for which the next update scans a stored area again from its lowest
// message, and every case in which it goes on behind the stored progress.
TEST(ProgressHolds, UpdateOrRecompile) {
  struct Case {
    const char* what;
    std::function<void(Progress&)> change;
    bool holds;
  };
  const Case cases[] = {
      {"nothing changed below the last message", nullptr, true},
      {"the last message is gone", [](Progress& p) { p.last.reset(); }, false},
      {"another addressee at its number",
       [](Progress& p) { p.last->header.toName.set("Jane Doe"); }, false},
      {"the addressee differs only in case",
       [](Progress& p) { p.last->header.toName.set("JOHN SMITH"); }, false},
      {"a message below it has gone",
       [](Progress& p) {
         p.numbers = {2, 5, 7, 8};
       },
       false},
      {"a message below it has come",
       [](Progress& p) {
         p.numbers = {1, 2, 3, 5, 7};
       },
       false},
      {"another sender", [](Progress& p) { p.last->header.fromName.set("Fritz"); },
       false},
      {"another subject", [](Progress& p) { p.last->header.subject.set("Modem!"); },
       false},
      {"another date",
       [](Progress& p) { p.last->header.dateText.set("22 Dec 26  01:00:01"); }, false},
      {"another length of its file", [](Progress& p) { p.last->fileLength = 1201; },
       false},
      {"its other fields may change (a reader marks it read)",
       [](Progress& p) {
         p.last->header.attribute = kAttrReceived;
         p.last->header.timesRead = 3;
       },
       true},
      {"a file whose name gives 0 does not count",
       [](Progress& p) { p.numbers.insert(p.numbers.begin(), 0); }, true},
      {"only the addressee without AREASCAN.CTL's record",
       [](Progress& p) {
         p.previous.reset();
         p.numbers = {7};
         p.last->header.subject.set("Other");
         p.last->fileLength = 1;
       },
       true},
      {"without the record, the addressee still counts",
       [](Progress& p) {
         p.previous.reset();
         p.last->header.toName.set("Jane Doe");
       },
       false},
      {"a record that knew no header compares the count alone",
       [](Progress& p) {
         p.previous->flags = 0;
         p.last->header.subject.set("Other");
       },
       true},
      {"and still the count",
       [](Progress& p) {
         p.previous->flags = 0;
         p.numbers = {7};
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Progress progress;
    if (c.change)
      c.change(progress);
    EXPECT_EQ(progress.holds(), c.holds);
  }
}

// AREASCAN.CTL's record counts only when it describes the progress QUILLBOX.CTL
// stores: the same area at the same place, the same last message.
TEST(PreviousScanOf, OnlyTheRecordOfTheStoredProgress) {
  AreaScanRecord first;
  first.area = 3;
  first.lastMsgNumber = 7;
  AreaScanRecord second;
  second.area = 5;
  second.lastMsgNumber = 0;
  const std::vector<AreaScanRecord> scan{first, second};
  EXPECT_EQ(previousScanOf(scan, 0, 3, 7), &scan[0]);
  EXPECT_EQ(previousScanOf(scan, 1, 5, 0), &scan[1]);
  EXPECT_EQ(previousScanOf(scan, 0, 3, 8), nullptr) << "another last message";
  EXPECT_EQ(previousScanOf(scan, 0, 5, 7), nullptr) << "another area at that place";
  EXPECT_EQ(previousScanOf(scan, 1, 3, 7), nullptr) << "the area at another place";
  EXPECT_EQ(previousScanOf(scan, 2, 3, 7), nullptr) << "no record that far";
  EXPECT_EQ(previousScanOf({}, 0, 3, 7), nullptr) << "no AREASCAN.CTL";
}

TEST(CountUpTo, TheNumbersFromOneToTheLast) {
  EXPECT_EQ(countUpTo({0, 2, 3, 7, 9}, 7), 3);
  EXPECT_EQ(countUpTo({0, 2, 3, 7, 9}, 6), 2);
  EXPECT_EQ(countUpTo({9}, 7), 0);
  EXPECT_EQ(countUpTo({}, 7), 0);
  EXPECT_EQ(countUpTo({1, 65535}, 65535), 2);
}

// The four texts are taken each to its end: moving a letter from one to the next is
// another message.
TEST(HeaderDigest, EachTextToItsEnd) {
  MessageHeader a = lastHeader();
  MessageHeader b = a;
  a.fromName.set("Fre");
  a.toName.set("dJohn Smith");
  EXPECT_NE(headerDigest(a), headerDigest(b));
  MessageHeader c = lastHeader();
  c.fromName.set("Fred");
  // The bytes behind a text's NUL are no part of it.
  c.toName.set("John Smith and more");
  c.toName.set("John Smith");
  EXPECT_EQ(headerDigest(c), headerDigest(lastHeader()));
}

} // namespace
} // namespace qb
