/*
 * Drives the user base reader over byte images built in memory. One helper walks a whole image and
 * collects what it finds, which the tests compare with the expected lists. Other tests call the
 * reader directly, to leave entries unread, to stop early and to skip beyond the end. Images whose
 * counts promise more than they hold show where the walk ends.
 */
#include "records/userbasereader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/userbasebytes.h"

namespace qb {
namespace {

using Entries = std::vector<MailEntry>;
using test::userBaseBytes;
using test::UserMail;

struct User {
  std::string name;
  Entries entries;
  bool operator==(const User&) const = default;
};

// The counts are kept beside the lists because a short file can announce more users than the walk
// finds.
struct Walk {
  uint16_t generalCount = 0;
  uint16_t userCount = 0;
  Entries general;
  std::vector<User> users;
};

// Reads every record and its entries.
Walk walkAll(std::span<const uint8_t> bytes) {
  SpanSource source{bytes};
  UserBaseReader reader(source);
  Walk walk;
  walk.generalCount = reader.header().generalCount;
  walk.userCount = reader.header().userCount;
  // This must come before the first nextUser, which would skip the general entries.
  walk.general = *reader.entries();
  while (auto record = reader.nextUser())
    walk.users.push_back({std::string(record->name.text()), *reader.entries()});
  return walk;
}

// Bob's empty list stands between two filled ones, so a record directly followed by the next one
// is covered.
const std::vector<UserMail> kUsers = {
    {"Anne Archer", {{1, 4, 0}, {2, 9, 1}}},
    {"Bob Baker", {}},
    {"John Smith", {{7, 12, 1}, {3, 2, 4}}},
};

TEST(UserBaseReader, ReadsHeaderGeneralEntriesAndEveryRecord) {
  Walk walk = walkAll(userBaseBytes({{3, 40, 0}, {5, 6, 5}}, kUsers));
  EXPECT_EQ(walk.generalCount, 2);
  EXPECT_EQ(walk.userCount, 3);
  EXPECT_EQ(walk.general, (Entries{{3, 40, 0}, {5, 6, 5}}));
  EXPECT_EQ(walk.users, (std::vector<User>{{"Anne Archer", {{1, 4, 0}, {2, 9, 1}}},
                                           {"Bob Baker", {}},
                                           {"John Smith", {{7, 12, 1}, {3, 2, 4}}}}));
}

TEST(UserBaseReader, SkipsWhatIsNotReadAndStopsWhereTheCallerStops) {
  Bytes bytes = userBaseBytes({{3, 40, 0}}, kUsers);
  SpanSource source{bytes};
  UserBaseReader reader(source);
  std::vector<std::string> seen;
  Entries found;
  while (auto record = reader.nextUser()) { // the general entries are skipped too
    seen.emplace_back(record->name.text());
    // Anne's entries are left unread, so the next call of nextUser has to skip their 12 bytes to
    // reach Bob's record.
    if (record->name.text() == "Bob Baker")
      found = *reader.entries();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Anne Archer", "Bob Baker", "John Smith"}));
  EXPECT_TRUE(found.empty());

  // Stopping at a record: nothing behind its entries is read.
  SpanSource again{bytes};
  UserBaseReader stopping(again);
  // Skips the one general entry and reads Anne's record.
  stopping.nextUser();
  EXPECT_EQ(*stopping.entries(), (Entries{{1, 4, 0}, {2, 9, 1}}));
  // The header, one general entry, Anne's record and her two entries make 104 bytes; the source
  // must stand exactly there.
  EXPECT_EQ(again.at, 44u + 6 + 42 + 12);
}

// What a file shorter than its counts gives, piece by piece.
TEST(UserBaseReader, AShortFileEndsWhereItsBytesEnd) {
  auto cut = [](Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  Bytes twoUsers =
      userBaseBytes({}, {{"Anne Archer", {{1, 4, 0}}}, {"John Smith", {{2, 2, 1}}}});
  // The expected lists follow from the cuts. With 44 + 6 + 3 bytes the second general entry keeps
  // its area and the low byte of its number, so 0x0129 reads as 0x0029, and the third is all zero.
  // Taking 6 + 1 bytes off twoUsers removes John's entry and the last byte of his record, leaving
  // 41 of the 42 that a record needs.
  struct Case {
    const char* what;
    Bytes bytes;
    Entries general;
    std::vector<User> users;
  } cases[] = {
      {"an empty file", {}, {}, {}},
      {"a header cut after its general count: no user count",
       cut(userBaseBytes({{3, 40, 0}}, {{"Anne Archer", {{1, 4, 0}}}}), 42),
       {{0, 0, 0}},
       {}},
      {"general entries cut short keep their count, the missing bytes zero",
       cut(userBaseBytes({{3, 40, 0}, {4, 0x0129, 1}}, {}, 3, 0), 44 + 6 + 3),
       {{3, 40, 0}, {4, 0x0029, 0}, {0, 0, 0}},
       {}},
      {"more users announced than stored",
       userBaseBytes({}, {{"Anne Archer", {{1, 4, 0}}}}, 0, 9),
       {},
       {{"Anne Archer", {{1, 4, 0}}}}},
      {"a record cut one byte short ends the walk",
       cut(twoUsers, twoUsers.size() - 6 - 1),
       {},
       {{"Anne Archer", {{1, 4, 0}}}}},
      {"a record's entries cut short keep their count",
       cut(userBaseBytes({}, {{"John Smith", {{7, 12, 1}, {7, 13, 0}}}}), 44 + 42 + 8),
       {},
       {{"John Smith", {{7, 12, 1}, {7, 0, 0}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walk walk = walkAll(c.bytes);
    EXPECT_EQ(walk.general, c.general);
    EXPECT_EQ(walk.users, c.users);
  }
}

TEST(UserBaseReader, ASkipPastTheEndEndsTheWalk) {
  // The 5000 is the entry count Anne's record announces, though one entry is stored. The skip asks
  // for 30000 bytes, far more than the image has, so it stops at the end and the next read gets
  // nothing.
  Bytes bytes = userBaseBytes(
      {}, {{"Anne Archer", {{1, 4, 0}}, 5000}, {"John Smith", {{2, 2, 0}}}});
  SpanSource source{bytes};
  UserBaseReader reader(source);
  ASSERT_TRUE(reader.nextUser());
  EXPECT_FALSE(reader.nextUser()); // John's record lies among Anne's 5000 entries
  // The reader remembers that the walk has ended, so a further call gives none again.
  EXPECT_FALSE(reader.nextUser());
}

} // namespace
} // namespace qb
