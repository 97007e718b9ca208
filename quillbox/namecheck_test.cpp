#include "quillbox/namecheck.h"

#include <gtest/gtest.h>

#include "quillbox/boardstate_test.h"
#include "quillbox/configuration.h"

namespace qb::test {
namespace {

TEST(NameDistance, CountsLetterEditsWithTheBoardsFold) {
  struct Case {
    const char* a;
    const char* b;
    size_t limit;
    size_t distance;
  } cases[] = {
      {"John Smith", "john smith", 2, 0},
      {"John Smith", "Jon Smith", 2, 1},
      {"John Smith", "John Smiht", 2, 1}, // a swap of neighbours is one slip
      {"John Smith", "Jhon Smiht", 2, 2},
      {"John Smith", "Jane Smith", 2, 3},
      {"John Smith", "Joan Smyth", 1, 2},
      {"Mary", "Mary Jones", 2, 3},
      {"", "Al", 2, 2},
      {"abc", "xyz", 5, 3},
      {"\216ke", "\204ke", 2, 1}, // code page 437 letters are not folded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(nameDistance(c.a, c.b, c.limit), c.distance);
    EXPECT_EQ(nameDistance(c.b, c.a, c.limit), c.distance);
  }
}

class NameCheck : public BoardState {
protected:
  // Compiles the rules and checks their names against the users, as compile does.
  std::string warningsFor(std::string_view rules, std::vector<std::string> users) {
    dir.write("QUILLBOX.CNF", rules);
    state->configuredNames.clear();
    compileConfiguration(*state);
    setUsers(std::move(users));
    diagnostics.captured.clear();
    diagnostics.warnings = 0;
    checkConfiguredNames(*state);
    return diagnostics.captured;
  }
};

TEST_F(NameCheck, NearUsers) {
  setUsers({"John Smith", "Jo Ann", "Bob", "Trailing Blank "});
  const UserIndex& index = state->control.userIndex;
  struct Case {
    const char* name;
    std::optional<std::string> user;
  } cases[] = {
      {"Jon Smith", "John Smith"},
      {"Jhon Smiht", "John Smith"},
      {"JOHN SMITH", std::nullopt}, // it is the user: nothing near about it
      {"Jhn Smt", std::nullopt},    // three letters off
      {"Jo An", "Jo Ann"},
      {"Jo A", std::nullopt}, // 4 letters: one off
      {"Rob", std::nullopt},  // names under 4 letters are never near
      {" Bob ", "Bob"},       // the same once the blanks are trimmed
      {"Trailing Blank", "Trailing Blank "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nearUser(index, c.name), c.user) << c.name;
}

TEST_F(NameCheck, NamesThatMustBeUsersAreWarnedOfAlways) {
  EXPECT_EQ(
      warningsFor("alert Jon Smith,Chess Club\r\n"
                  "alert Nobody Here,Help Desk\r\n"
                  "alert John Smith,Chess Club\r\n"
                  "alias Johnny,Jon Smith\r\n"
                  "alias Foo,Bar Baz\r\n",
                  {"John Smith", "Sysop"}),
      "quillbox: QUILLBOX.CNF line 1 (alert): the first name \"Jon Smith\" is no "
      "user of the board, so nobody is told of the messages to \"Chess Club\" "
      "(did you mean \"John Smith\"?)\n"
      "quillbox: QUILLBOX.CNF line 2 (alert): the first name \"Nobody Here\" is no "
      "user of the board, so nobody is told of the messages to \"Help Desk\"\n"
      "quillbox: QUILLBOX.CNF line 4 (alias): the second name \"Jon Smith\" is no "
      "user of the board, so the messages re-addressed to it are dropped (did you "
      "mean \"John Smith\"?)\n"
      "quillbox: QUILLBOX.CNF line 5 (alias): the second name \"Bar Baz\" is no user "
      "of the board, so the messages re-addressed to it are dropped\n");
  EXPECT_EQ(diagnostics.warnings, 4u);
}

// An alias that a later pair re-addresses, or whose mail another rule takes up, is no
// mistake; nor is an alias pair's own first name, however near a user's it is.
TEST_F(NameCheck, NamesThatRulesTakeUpAreLeftAlone) {
  EXPECT_EQ(warningsFor("alias QP,Sysop\r\n"
                        "alias Sysop,Quentin Parr\r\n"
                        "alias Jon Smith,John Smith\r\n"
                        "alias Helpdesk,Help Desk\r\n"
                        "alert Quentin Parr,Help Desk\r\n"
                        "alias Members,All\r\n"
                        "general Quentin Parr,All\r\n"
                        "alias Mary,Mary J\r\n"
                        "netmail Mary J,1/2,NORMAL,MOVE\r\n",
                        {"Quentin Parr", "John Smith"}),
            "");
}

// Names that may be nobody's are warned of only when a user's name is near them.
TEST_F(NameCheck, OtherNamesOnlyWhenNearAUser) {
  EXPECT_EQ(
      warningsFor("netmail Mary Jone,250/30,CRASH,MOVE\r\n"
                  "netmail Far Away,250/31,CRASH,MOVE\r\n"
                  "general Quentn Parr,All\r\n"
                  "general Board News,Everybody\r\n"
                  "alert Quentin Parr,Mary Jnes\r\n"
                  "alert Quentin Parr,Chess Club\r\n",
                  {"Mary Jones", "Quentin Parr"}),
      "quillbox: QUILLBOX.CNF line 1 (netmail): the name \"Mary Jone\" is no user "
      "of the board, but \"Mary Jones\" is: mistyped?\n"
      "quillbox: QUILLBOX.CNF line 3 (general): the first name \"Quentn Parr\" is no "
      "user of the board, but \"Quentin Parr\" is: mistyped?\n"
      "quillbox: QUILLBOX.CNF line 5 (alert): the second name \"Mary Jnes\" is no "
      "user of the board, but \"Mary Jones\" is: mistyped?\n");
}

// A name warned of for its blank is not warned of again.
TEST_F(NameCheck, OneWarningForOneSlip) {
  EXPECT_EQ(warningsFor("alias Johnny, John Smith\r\nalert Jon Smith ,Help Desk\r\n",
                        {"John Smith"}),
            "");
}

} // namespace
} // namespace qb::test
