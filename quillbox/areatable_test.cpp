#include "quillbox/areatable.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/diagnostics.h"
#include "platform/console.h"
#include "quillbox/state.h"
#include "records/fatal.h"
#include "tests/support/board.h"

namespace qb {
namespace {

struct Board {
  test::ScratchDir dir{true};
  Console console = memoryConsole();
  Diagnostics diagnostics = memoryDiagnostics("quillbox");
  std::unique_ptr<QuillboxState> state =
      std::make_unique<QuillboxState>(console, diagnostics);

  void configureAreas(const std::vector<int16_t>& areas) {
    for (size_t i = 0; i < areas.size(); ++i)
      state->control.header.areaList[i] = areas[i];
    state->control.header.areaList[areas.size()] = kAreaListEnd;
  }
  std::vector<int16_t> areaOrder() const {
    const auto& list = state->control.header.areaList;
    return std::vector<int16_t>(list.begin(), list.begin() + *areaCount(list));
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < *areaCount(state->control.header.areaList); ++i)
      out.emplace_back(state->control.areas[i].msgPath.text());
    return out;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const UserName& name : state->control.userIndex.names)
      out.emplace_back(name.text());
    return out;
  }
};

template <typename Operation> std::optional<RunEnd> endOf(Operation operation) {
  try {
    operation();
  } catch (const RunEnd& end) {
    return end;
  }
  return std::nullopt;
}

TEST(BuildUserIndex, SortsWithoutRegardToCaseAndCountsOnTheConsole) {
  Board board;
  test::writeUserFile(board.dir, "USERS.BBS",
                      {"bob", "Zed", "[x]", "Alice", "BOB", "Al", "\x90mile"});
  board.dir.write("USERS.BBS", board.dir.read("USERS.BBS") + std::string(100, 'r'));
  board.state->control.header.userFilePath.set("users.bbs");
  buildUserIndex(*board.state);
  // Only A-Z fold: "[" lies between "Z" and "a", so it sorts before every folded
  // letter, and 0x90 after them all; a name that ends first goes first, and names
  // equal without regard to case keep the file's order.
  EXPECT_EQ(board.names(), (std::vector<std::string>{"[x]", "Al", "Alice", "bob", "BOB",
                                                     "Zed", "\x90mile"}));
  EXPECT_EQ(board.state->control.userIndex.userFileLength, 7 * 180 + 100);
  EXPECT_EQ(board.console.captured,
            "\nCreating the user index :   \b\b\b000\b\b\b001\b\b\b002\b\b\b003\b\b\b004"
            "\b\b\b005\b\b\b006");
}

// Names alike in their first eight bytes are ordered by the rest, still without regard
// to case and equal ones in the file's order.
TEST(BuildUserIndex, NamesAlikeInTheirFirstBytesSortByTheRest) {
  Board board;
  test::writeUserFile(board.dir, "USERS.BBS",
                      {"Johnson Zed", "johnson abe", "Johnson A", "JOHNSON ABE",
                       "Johnson Abel", "Johnson"});
  board.state->control.header.userFilePath.set("USERS.BBS");
  buildUserIndex(*board.state);
  EXPECT_EQ(board.names(),
            (std::vector<std::string>{"Johnson", "Johnson A", "johnson abe",
                                      "JOHNSON ABE", "Johnson Abel", "Johnson Zed"}));
}

TEST(BuildUserIndex, EmptyFileGivesNoNamesAndNoCounter) {
  Board board;
  board.dir.write("BBS/USERS.BBS", "");
  board.state->control.header.userFilePath.set("bbs\\Users.bbs");
  buildUserIndex(*board.state);
  EXPECT_TRUE(board.names().empty());
  EXPECT_EQ(board.console.captured, "\nCreating the user index :   ");
}

TEST(BuildUserIndex, NameWithoutNulIsItsFirst35Bytes) {
  Board board;
  std::string record(180, 'x');
  board.dir.write("USERS.BBS", record);
  board.state->control.header.userFilePath.set("USERS.BBS");
  buildUserIndex(*board.state);
  ASSERT_EQ(board.names().size(), 1u);
  EXPECT_EQ(board.names()[0], std::string(35, 'x'));
  EXPECT_EQ(board.state->control.userIndex.names[0].bytes[35], 0);
}

TEST(BuildUserIndex, MissingFileEndsTheRun) {
  Board board;
  board.state->control.header.userFilePath.set("C:\\NOWHERE\\USERS.BBS");
  auto end = endOf([&] { buildUserIndex(*board.state); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->message, "C:\\NOWHERE\\USERS.BBS not found. Abort!\n");
  EXPECT_EQ(end->status, 3);
  EXPECT_TRUE(end->abnormal);
}

// The file's user count is 16-bit: one user more would wrap it.
TEST(BuildUserIndex, RefusesMoreUsersThanTheCountHolds) {
  Board board;
  UserFileRecord someone;
  someone.userName.set("Someone");
  auto record = encodeUserFileRecord(someone);
  std::string file;
  file.reserve(size_t{65536} * 180);
  for (int i = 0; i < 65536; ++i)
    file.append(record.begin(), record.end());
  board.dir.write("USERS.BBS", file);
  board.state->control.header.userFilePath.set("USERS.BBS");
  auto end = endOf([&] { buildUserIndex(*board.state); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->message,
            "\nThe user file USERS.BBS holds more than 65535 users.  Abort!\n");
  EXPECT_EQ(end->status, 3);

  Board full;
  full.dir.write("USERS.BBS", file.substr(180));
  full.state->control.header.userFilePath.set("USERS.BBS");
  buildUserIndex(*full.state);
  EXPECT_EQ(full.state->control.userIndex.names.size(), 65535u);
  // Past three digits the counter grows wider.
  const std::string& counter = full.console.captured;
  EXPECT_NE(counter.find("\b\b\b099\b\b\b100\b\b\b"), std::string::npos);
  EXPECT_NE(counter.find("\b\b\b999\b\b\b1000\b\b\b1001\b\b\b"), std::string::npos);
  EXPECT_TRUE(counter.ends_with("\b\b\b65533\b\b\b65534"))
      << counter.substr(counter.size() - 20);
}

TEST(LoadAreaTable, MovesTheNetmailAreaLast) {
  struct Case {
    const char* what;
    std::vector<int16_t> areas;
    std::vector<std::string> paths; // per configured area, in configured order
    std::string netmailPath;
    std::vector<int16_t> order;
    std::vector<std::string> orderedPaths;
  } cases[] = {
      {"netmail second of four",
       {1, 2, 3, 4},
       {"M\\1\\", "M\\NET\\", "M\\3\\", "M\\4\\"},
       "M\\NET\\",
       {1, 4, 3, 2},
       {"M\\1\\", "M\\4\\", "M\\3\\", "M\\NET\\"}},
      {"netmail first",
       {5, 1, 2},
       {"M\\NET\\", "M\\1\\", "M\\2\\"},
       "M\\NET\\",
       {2, 1, 5},
       {"M\\2\\", "M\\1\\", "M\\NET\\"}},
      {"netmail already last, spelt otherwise in MAIL.SYS",
       {1, 2},
       {"M\\1\\", "m\\net\\"},
       "M\\NET\\",
       {1, 2},
       {"M\\1\\", "M\\NET\\"}},
      {"no netmail area",
       {3, 1},
       {"M\\3\\", "M\\1\\"},
       "M\\NET\\",
       {3, 1},
       {"M\\3\\", "M\\1\\"}},
      {"two areas share the netmail directory: the later moves",
       {1, 2, 3},
       {"M\\NET\\", "m\\Net\\", "M\\3\\"},
       "M\\NET\\",
       {1, 3, 2},
       {"M\\NET\\", "M\\3\\", "M\\NET\\"}},
      {"area 0 from SYSTEM.BBS", {0}, {"M\\0\\"}, "M\\NET\\", {0}, {"M\\0\\"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    for (size_t i = 0; i < c.areas.size(); ++i)
      test::writeAreaDefinition(board.dir, c.areas[i], c.paths[i],
                                static_cast<uint16_t>(0x0100 + c.areas[i]));
    test::writeMailSys(board.dir, c.netmailPath, 123, 45);
    board.configureAreas(c.areas);
    loadAreaTable(*board.state);
    EXPECT_EQ(board.areaOrder(), c.order);
    EXPECT_EQ(board.paths(), c.orderedPaths);
    for (size_t i = 0; i < c.order.size(); ++i) {
      EXPECT_EQ(board.state->control.areas[i].areaType, 0x0100 + c.order[i]) << i;
      EXPECT_EQ(board.state->control.areas[i].lastMsgNumber, 0);
    }
    EXPECT_EQ(board.state->mailSys.ownNet, 123);
    EXPECT_EQ(board.state->mailSys.ownNode, 45);
    EXPECT_EQ(board.console.captured, "");
  }
}

TEST(LoadAreaTable, ShortDefinitionReadsItsMissingBytesAsZero) {
  Board board;
  board.dir.write("SYSTEM3.BBS", std::string("\0\0\0\0M\\3\\\0", 9));
  test::writeMailSys(board.dir, "NET\\", 1, 1);
  board.configureAreas({3});
  loadAreaTable(*board.state);
  EXPECT_EQ(board.paths(), std::vector<std::string>{"M\\3\\"});
  EXPECT_EQ(board.state->control.areas[0].areaType, 0);
}

TEST(LoadAreaTable, StartUpFailuresEndWithStatusOne) {
  struct Case {
    const char* what;
    bool withArea7;
    bool withMailSys;
    std::string message;
  } cases[] = {
      {"missing area definition, MAIL.SYS missing too", false, false,
       "\nArea 7 does not exist! Check confiuration file.  Abort!\n\n"},
      {"missing area definition", false, true,
       "\nArea 7 does not exist! Check confiuration file.  Abort!\n\n"},
      {"missing MAIL.SYS", true, false, "\nCould not find MAIL.SYS.  Abort!\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    test::writeAreaDefinition(board.dir, 1, "M\\1\\");
    if (c.withArea7)
      test::writeAreaDefinition(board.dir, 7, "M\\7\\");
    if (c.withMailSys)
      test::writeMailSys(board.dir, "NET\\", 1, 1);
    board.configureAreas({1, 7});
    auto end = endOf([&] { loadAreaTable(*board.state); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->message, c.message);
    EXPECT_EQ(end->status, 1);
    EXPECT_FALSE(end->abnormal);
  }
}

// A directory text that does not fit an area record would be cut to another
// directory's name: the run is refused instead.
TEST(LoadAreaTable, RefusesDirectoryTextsLongerThanTheRecordHolds) {
  const std::string fits(39, 'd');
  const std::string tooLong(40, 'd');
  struct Case {
    std::string areaPath;
    std::string netmailPath;
    std::optional<std::string> message;
  } cases[] = {
      {fits, fits, std::nullopt},
      {tooLong, "NET\\",
       "\nThe message directory in SYSTEM2.BBS is longer than 39 characters.  "
       "Abort!\n\n"},
      {"M\\2\\", tooLong,
       "\nThe message directory in MAIL.SYS is longer than 39 characters.  Abort!\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.areaPath + " " + c.netmailPath);
    Board board;
    test::writeAreaDefinition(board.dir, 2, c.areaPath);
    test::writeMailSys(board.dir, c.netmailPath, 1, 1);
    board.configureAreas({2});
    auto end = endOf([&] { loadAreaTable(*board.state); });
    if (!c.message) {
      EXPECT_FALSE(end);
      EXPECT_EQ(board.paths(), std::vector<std::string>{c.areaPath});
      continue;
    }
    ASSERT_TRUE(end);
    EXPECT_EQ(end->message, *c.message);
    EXPECT_EQ(end->status, 3);
  }
}

} // namespace
} // namespace qb
