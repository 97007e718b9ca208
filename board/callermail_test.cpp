#include "board/callermail.h"

#include <gtest/gtest.h>

#include "platform/boardfiles.h"
#include "platform/console.h"
#include "tests/support/board.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

using test::UserMail;

Bytes userBase(const std::vector<MailEntry>& general, const std::vector<UserMail>& users,
               uint16_t generalCount, uint16_t userCount) {
  return test::userBaseBytes(general, users, generalCount, userCount);
}

struct Lookup {
  bool found = false;
  NoticeMail state;
  std::string console;
};

Lookup lookUp(const Bytes& base, std::string_view caller) {
  test::ScratchDir dir(true);
  dir.write("USERBASE.CTL", base);
  dir.write("QUILLBOX.DAT", "1 " + std::string(caller) + "\tlocal\r\n");
  Console console = memoryConsole();
  BoardFiles files;
  Lookup result;
  result.found = findCallerMail(console, files, result.state);
  result.console = console.captured;
  return result;
}

TEST(FindCallerMail, SkipsTheEntriesOfEveryOtherRecord) {
  std::vector<UserMail> users{{"Anne Archer", {{1, 4, 0}, {2, 9, 1}}},
                              {"Bob Baker", {{3, 5, 0}}},
                              {"John Smith", {{7, 12, 1}, {3, 2, 4}}}};
  Lookup lookup = lookUp(userBase({{3, 40, 0}}, users, 1, 3), "JOHN SMITH");
  ASSERT_TRUE(lookup.found);
  EXPECT_EQ(lookup.console, "\nSearching for JOHN SMITH...Found!\n");
  EXPECT_EQ(lookup.state.callerMail, (std::vector<MailEntry>{{7, 12, 1}, {3, 2, 4}}));
  EXPECT_EQ(lookup.state.generalMail, (std::vector<MailEntry>{{3, 40, 0}}));
}

TEST(FindCallerMail, LoadsTheGeneralMailForAnUnknownCaller) {
  Lookup lookup = lookUp(
      userBase({{3, 40, 0}, {5, 6, 1}}, {{"Anne Archer", {{1, 4, 0}}}}, 2, 1), "Zoe Zed");
  EXPECT_FALSE(lookup.found);
  EXPECT_EQ(lookup.console, "\nSearching for Zoe Zed...");
  EXPECT_EQ(lookup.state.generalMail, (std::vector<MailEntry>{{3, 40, 0}, {5, 6, 1}}));
  EXPECT_TRUE(lookup.state.callerMail.empty());
}

// Counts that promise more than the file holds: the walk ends at the file's end and
// what the file lacks reads as zero.
TEST(FindCallerMail, StopsAtTheEndOfAShortFile) {
  struct Case {
    const char* what;
    Bytes base;
    std::string caller;
    bool found;
    std::vector<MailEntry> callerMail;
    std::vector<MailEntry> generalMail;
  };
  Bytes cutInsideEntries = userBase({}, {{"John Smith", {{7, 12, 1}, {7, 13, 0}}}}, 0, 1);
  cutInsideEntries.resize(cutInsideEntries.size() - 4); // the second entry keeps its area
  Bytes cutInsideRecord =
      userBase({}, {{"Anne Archer", {{1, 4, 0}}}, {"John Smith", {}}}, 0, 2);
  cutInsideRecord.resize(cutInsideRecord.size() - 2);
  const Case cases[] = {
      {"more users announced than stored",
       userBase({}, {{"Anne Archer", {{1, 4, 0}}}}, 0, 9),
       "John Smith",
       false,
       {},
       {}},
      {"an entry count reaching past the end",
       userBase({}, {{"Anne Archer", {{1, 4, 0}}, 5000}, {"John Smith", {{2, 2, 0}}}}, 0,
                2),
       "John Smith",
       false,
       {},
       {}},
      {"the caller's entries cut short",
       cutInsideEntries,
       "John Smith",
       true,
       {{7, 12, 1}, {7, 0, 0}},
       {}},
      {"a record cut short", cutInsideRecord, "John Smith", false, {}, {}},
      {"general mail cut short",
       userBase({{3, 40, 0}}, {}, 3, 0),
       "John Smith",
       false,
       {},
       {{3, 40, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"a header cut short", Bytes(20, 0), "John Smith", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lookup lookup = lookUp(c.base, c.caller);
    EXPECT_EQ(lookup.found, c.found);
    EXPECT_EQ(lookup.state.callerMail, c.callerMail);
    EXPECT_EQ(lookup.state.generalMail, c.generalMail);
  }
}

TEST(FindCallerMail, AnEmptyNameMatchesNoRecord) {
  Lookup lookup = lookUp(userBase({}, {{"", {{1, 4, 0}}}}, 0, 1), "");
  EXPECT_FALSE(lookup.found);
}

TEST(BuildAreaMailTable, GroupsByAreaCallerEntriesFirst) {
  NoticeMail state;
  state.callerMail = {{7, 12, 1},  {3, 15, 0}, {7, 17, 5}, {3, 0, 0},
                      {100, 4, 0}, {-1, 4, 0}, {3, 16, 4}};
  state.generalMail = {{3, 40, 0}, {5, 41, 1}, {3, 42, 0}, {99, 43, 0}};
  buildAreaMailTable(state);
  std::array<uint32_t, kNoticeAreas> counts{};
  counts[3] = 4;
  counts[5] = 1;
  counts[7] = 2;
  counts[99] = 1;
  EXPECT_EQ(state.table.counts, counts);
  EXPECT_EQ(state.table.entries, (std::vector<NoticeEntry>{
                                     {15, 0},
                                     {16, 4},
                                     {40, 0},
                                     {42, 0}, // area 3
                                     {41, 1}, // area 5
                                     {12, 1},
                                     {17, 5}, // area 7
                                     {43, 0}, // area 99
                                 }));
}

} // namespace
} // namespace qb
