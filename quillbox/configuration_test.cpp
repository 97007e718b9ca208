#include "quillbox/configuration.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/controlfile.h"
#include "board/diagnostics.h"
#include "platform/console.h"
#include "quillbox/state.h"
#include "records/fatal.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

struct Compiled {
  ControlFile control;
  std::string console;
  std::string diagnostics;
  std::vector<ConfiguredName> names;
  std::optional<RunEnd> end;
};

// Compiles `cnf` as QUILLBOX.CNF of a fresh board directory.
Compiled compile(std::string_view cnf, std::string_view fileName = "QUILLBOX.CNF") {
  test::ScratchDir dir(true);
  dir.write(fileName, cnf);
  Console console = memoryConsole();
  Diagnostics diagnostics = memoryDiagnostics("quillbox");
  auto state = std::make_unique<QuillboxState>(console, diagnostics);
  Compiled result;
  try {
    compileConfiguration(*state);
  } catch (const RunEnd& end) {
    result.end = end;
  }
  result.control = state->control;
  result.console = console.captured;
  result.diagnostics = diagnostics.captured;
  result.names = state->configuredNames;
  return result;
}

std::vector<int16_t> areasOf(const ControlHeader& header) {
  size_t count = areaCount(header.areaList).value_or(0);
  return std::vector<int16_t>(header.areaList.begin(), header.areaList.begin() + count);
}

std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

TEST(CompileConfiguration, AreaListFollowsTheDelimiterRules) {
  struct Case {
    const char* cnf;
    std::vector<int16_t> areas;
  } cases[] = {
      {"areas 1,2,5\r\n", {1, 2, 5}},
      {"AREAS 3,4\r\n", {3, 4}},
      {"  areas 3,4\r\n", {3, 4}},        // leading blanks before the keyword
      {"areas\r\n", {}},                  // no space after the keyword: skipped
      {"areas\t1,2\r\n", {}},             // a tab is no keyword delimiter
      {"areas \r\n", {0}},                // the line feed left behind reads as 0
      {"areas 1,2,3,\r\n", {1, 2, 3, 0}}, // the trailing comma leaves the line feed
      {"areas 1 2 3\r\n", {1, 2}},        // later numbers need commas
      {"areas 1,,2\r\n", {1, 2}},         // empty fields are skipped
      {"areas 4,5", {4, 5}},              // last line without a line end
      // A lone number ends at its carriage return, and the line feed reads as 0.
      {"areas 6\r\n", {6, 0}},
      {"areas 7,8,9\r\nareas 6,1\r\n", {6, 1}},
      {"areas 5,1000,6\r\n", {5}}, // the list ends at the first 1000
      {"areas -3,+4\r\n", {-3, 4}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cnf);
    Compiled result = compile(c.cnf);
    ASSERT_FALSE(result.end);
    EXPECT_EQ(areasOf(result.control.header), c.areas);
  }
  // A NUL byte ends the text of its line.
  Compiled withNul = compile(std::string("areas 1,2\0,3\r\n", 14));
  EXPECT_EQ(areasOf(withNul.control.header), (std::vector<int16_t>{1, 2}));
}

TEST(CompileConfiguration, HundredAreasFitAndTheMarkerFollows) {
  std::string line = "areas " + repeated("1,", 99) + "2\r\n";
  Compiled result = compile(line);
  ASSERT_FALSE(result.end);
  EXPECT_EQ(areasOf(result.control.header).size(), 100u);
  EXPECT_EQ(result.control.header.areaList[99], 2);
  EXPECT_EQ(result.control.header.areaList[100], kAreaListEnd);
}

// Each case changes a zero header as the line should; the whole header is compared,
// so a line that touches a field it should not is caught too.
TEST(CompileConfiguration, OptionsAndTextsSetTheirFieldsOnly) {
  struct Case {
    std::string cnf;
    std::function<void(ControlHeader&)> expect;
  };
  std::vector<Case> cases = {
      {"users USERS.BBS\r\n", [](ControlHeader& h) { h.userFilePath.set("USERS.BBS"); }},
      // A file saved with bare line feeds reads like one with CR LF.
      {"users USERS.BBS\n", [](ControlHeader& h) { h.userFilePath.set("USERS.BBS"); }},
      {"users \r\n", [](ControlHeader& h) { h.userFilePath.set("\n"); }},
      {"users", [](ControlHeader&) {}},
      {"users C:\\BBS\\USER.BBS,more\r\n",
       [](ControlHeader& h) { h.userFilePath.set("C:\\BBS\\USER.BBS"); }},
      {"link Visit us\r\n", [](ControlHeader& h) { h.linkText.set("Visit"); }},
      {"MAIL MAILHEAD\r\n", [](ControlHeader& h) { h.mailText.set("MAILHEAD"); }},
      {"nomail NOMAIL", [](ControlHeader& h) { h.nomailText.set("NOMAIL"); }},
      {"path LONGPATH\r\npath Q\r\n", [](ControlHeader& h) { h.pathText.set("Q"); }},
      {"users " + std::string(59, 'u') + "\r\n",
       [](ControlHeader& h) { h.userFilePath.set(std::string(59, 'u')); }},
      {"path " + std::string(39, 'p') + "\r\n",
       [](ControlHeader& h) { h.pathText.set(std::string(39, 'p')); }},
      {"format 3\r\n", [](ControlHeader& h) { h.noticeFormat = 3; }},
      {"format 259\r\n", [](ControlHeader& h) { h.noticeFormat = 3; }},
      {"format -1\r\n", [](ControlHeader& h) { h.noticeFormat = 255; }},
      {"format x\r\n", [](ControlHeader&) {}},
      {"rmsgs nodisplay 1\r\n", [](ControlHeader& h) { h.receivedNoteValue = 1; }},
      {"rmsgs NoDisplay,2\r\n", [](ControlHeader& h) { h.receivedNoteValue = 2; }},
      {"rmsgs nodisplay\n", [](ControlHeader&) {}},
      {"rmsgs display\r\n", [](ControlHeader& h) { h.showReceived = 1; }},
      {"rmsgs \r\n", [](ControlHeader& h) { h.showReceived = 1; }},
      {"rmsgs nodisplay 300\r\n", [](ControlHeader& h) { h.receivedNoteValue = 44; }},
      {"copyright display\r\ncopyright nodisplay\r\n",
       [](ControlHeader& h) { h.showCopyright = 1; }},
      {"copyright DISPLAY\r\n", [](ControlHeader& h) { h.showCopyright = 1; }},
      {"copyright display2\r\n", [](ControlHeader&) {}},
      {"colors 1,32,0,36,1,33,0,33,0,35,0,36,1,37\r\n",
       [](ControlHeader& h) {
         h.coloursConfigured = 1;
         h.colourPairs = {
             {{1, 32}, {0, 36}, {1, 33}, {0, 33}, {0, 35}, {0, 36}, {1, 37}}};
       }},
      {"colors 1 32,5\r\n",
       [](ControlHeader& h) {
         h.coloursConfigured = 1;
         h.colourPairs[0] = {1, 32};
         h.colourPairs[1] = {5, 0};
       }},
      {"%users X\r\n", [](ControlHeader&) {}},
      {" %users X\r\n", [](ControlHeader&) {}},
      {"userz X\r\n", [](ControlHeader&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cnf);
    Compiled result = compile(c.cnf);
    ASSERT_FALSE(result.end) << result.end->message;
    ControlHeader expected;
    expected.areaList[0] = kAreaListEnd;
    c.expect(expected);
    EXPECT_EQ(encodeControlHeader(result.control.header), encodeControlHeader(expected));
  }
}

TEST(CompileConfiguration, NetmailRulesTakeNameAddressAndWords) {
  struct Case {
    const char* cnf;
    const char* name;
    int16_t net, node;
    uint8_t crash, move;
  } cases[] = {
      {"netmail Sysop,123/45,CRASH,MOVE\r\n", "Sysop", 123, 45, 1, 1},
      {"netmail Sysop,123/45,NORMAL,MOVE\r\n", "Sysop", 123, 45, 0, 1},
      {"netmail Sysop,123/45,crash,move\r\n", "Sysop", 123, 45, 1, 1},
      // The crash word last on the line carries the line end with it.
      {"netmail Sysop,123/45,CRASH\r\n", "Sysop", 123, 45, 0, 0},
      // An empty field is skipped: MOVE becomes the crash word.
      {"netmail Fred,1/2,,MOVE\r\n", "Fred", 1, 2, 0, 0},
      {"netmail Sysop,123/45,CRASH,MOVE\n", "Sysop", 123, 45, 1, 1},
      {"netmail John Smith,-1/+7 ,HOLD,MOVE\r\n", "John Smith", -1, 7, 0, 1},
      {"netmail Sysop,1/2/3\r\n", "Sysop", 1, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cnf);
    Compiled result = compile(c.cnf);
    ASSERT_FALSE(result.end) << result.end->message;
    ASSERT_EQ(result.control.netmailRules.size(), 1u);
    const NetmailRule& rule = result.control.netmailRules[0];
    EXPECT_EQ(rule.name.text(), c.name);
    EXPECT_EQ(rule.net, c.net);
    EXPECT_EQ(rule.node, c.node);
    EXPECT_EQ(rule.crash, c.crash);
    EXPECT_EQ(rule.move, c.move);
    EXPECT_EQ(result.control.header.netmailRuleCount, 1);
  }
}

TEST(CompileConfiguration, NamePairsKeepTheirBlanksAndGoToTheirLists) {
  Compiled result = compile("alias John Smith, Sysop\r\n"
                            "alias  Lead,Second\r\n"
                            "alias John\r\n"
                            "general From,To\n"
                            "alert Watcher,Watched\r\n"
                            "alirt X,Y\r\n");
  ASSERT_FALSE(result.end);
  const auto& aliases = result.control.aliases;
  ASSERT_EQ(aliases.size(), 3u);
  EXPECT_EQ(aliases[0].firstName.text(), "John Smith");
  EXPECT_EQ(aliases[0].secondName.text(), " Sysop");
  EXPECT_EQ(aliases[1].firstName.text(), " Lead");
  EXPECT_EQ(aliases[1].secondName.text(), "Second");
  EXPECT_EQ(aliases[2].firstName.text(), "John");
  EXPECT_EQ(aliases[2].secondName.text(), "\n"); // the line feed left behind
  ASSERT_EQ(result.control.generals.size(), 1u);
  EXPECT_EQ(result.control.generals[0].secondName.text(), "To");
  ASSERT_EQ(result.control.alerts.size(), 1u);
  EXPECT_EQ(result.control.alerts[0].firstName.text(), "Watcher");
  EXPECT_EQ(result.control.header.aliasCount, 3);
  EXPECT_EQ(result.control.header.generalCount, 1);
  EXPECT_EQ(result.control.header.alertCount, 1);
}

// The blank stays part of the name, as it always has; the sysop is told, by line.
TEST(CompileConfiguration, ANameWithABlankAtEitherEndIsWarnedOf) {
  Compiled result = compile("% rules\r\n"
                            "alias Johnny, John Smith\r\n"
                            "alert Sysop ,Help Desk\r\n"
                            "general \tNews\t,All\r\n"
                            "netmail Mary Jones ,1/2,CRASH,MOVE\r\n"
                            "alias John Smith,Sysop\r\n"
                            "alias Lone\r\n");
  ASSERT_FALSE(result.end);
  EXPECT_EQ(result.control.aliases[0].secondName.text(), " John Smith");
  EXPECT_EQ(
      result.diagnostics,
      "quillbox: QUILLBOX.CNF line 2 (alias): the second name \" John Smith\" begins "
      "with a blank\n"
      "quillbox: QUILLBOX.CNF line 3 (alert): the first name \"Sysop \" ends with a "
      "blank\n"
      "quillbox: QUILLBOX.CNF line 4 (general): the first name \"?News?\" begins and "
      "ends with a blank\n"
      "quillbox: QUILLBOX.CNF line 5 (netmail): the name \"Mary Jones \" ends with a "
      "blank\n");
  EXPECT_EQ(result.console,
            "Compiling configuration table :   \b\b\b001\b\b\b002\b\b\b003"
            "\b\b\b004\b\b\b005\b\b\b006\b\b\b007");
  // Every name of a rule is kept with its line for the checks against the users.
  ASSERT_EQ(result.names.size(), 11u);
  EXPECT_EQ(result.names[0].line, 2u);
  EXPECT_EQ(result.names[0].role, NameRole::alias);
  EXPECT_EQ(result.names[1].role, NameRole::aliasTarget);
  EXPECT_TRUE(result.names[1].blankWarned);
  EXPECT_EQ(result.names[6].role, NameRole::netmailName);
  EXPECT_EQ(result.names[10].text, "\n"); // the line feed left behind: no blank
}

TEST(CompileConfiguration, ListsGrowPastTheirFirstRoomInLineOrder) {
  std::string cnf;
  for (int i = 0; i < 20; ++i)
    cnf += "alias From" + std::to_string(i) + ",To" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 11; ++i)
    cnf += "netmail Name" + std::to_string(i) + "," + std::to_string(i) + "/1\r\n";
  for (int i = 0; i < 6; ++i)
    cnf += "general G" + std::to_string(i) + ",All\r\n";
  for (int i = 0; i < 3; ++i)
    cnf += "alert A" + std::to_string(i) + ",B\r\n";
  cnf += "netmial Lost,1/1\r\n";
  Compiled result = compile(cnf);
  ASSERT_FALSE(result.end);
  ASSERT_EQ(result.control.aliases.size(), 20u);
  EXPECT_EQ(result.control.aliases[19].firstName.text(), "From19");
  ASSERT_EQ(result.control.netmailRules.size(), 11u);
  EXPECT_EQ(result.control.netmailRules[10].net, 10);
  EXPECT_EQ(result.control.generals.size(), 6u);
  ASSERT_EQ(result.control.alerts.size(), 3u);
  EXPECT_EQ(result.control.alerts[2].firstName.text(), "A2");
  EXPECT_EQ(result.control.header.aliasCount, 20);
}

TEST(CompileConfiguration, ConsoleCountsEveryLineRead) {
  struct Case {
    std::string cnf;
    std::string counters;
  } cases[] = {
      {"", ""},
      {"areas 1,2,5\r\ncolors 1,32\r\n", "\b\b\b001\b\b\b002"},
      {"% comment\r\n\r\nnonsense\nareas 1", "\b\b\b001\b\b\b002\b\b\b003\b\b\b004"},
      // A line longer than 255 characters goes on as a line of its own.
      {"%" + std::string(254, 'x') + "areas 5\r\n", "\b\b\b001\b\b\b002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cnf);
    Compiled result = compile(c.cnf);
    ASSERT_FALSE(result.end);
    EXPECT_EQ(result.console, "Compiling configuration table :   " + c.counters);
  }
  EXPECT_EQ(areasOf(compile(cases[3].cnf).control.header), (std::vector<int16_t>{5, 0}));
}

// A file with bare line feeds compiles exactly like the same file with CR LF, also where
// a line is long enough that its carriage return ends a 255-byte piece.
TEST(CompileConfiguration, BareLineFeedsBreakLongLinesWhereCrLfWould) {
  const std::string longAreas = "areas " + std::string(247, ' ') + "6"; // 254 bytes
  const std::string longComment = "%" + std::string(253, 'x');
  for (const std::string& body : {longAreas, longComment + "\nareas 7\n"}) {
    std::string unix = body + "\n";
    std::string dos;
    for (char c : unix)
      dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
    SCOPED_TRACE(dos);
    Compiled fromDos = compile(dos);
    Compiled fromUnix = compile(unix);
    ASSERT_FALSE(fromDos.end);
    ASSERT_FALSE(fromUnix.end);
    EXPECT_EQ(fromUnix.console, fromDos.console);
    EXPECT_EQ(areasOf(fromUnix.control.header), areasOf(fromDos.control.header));
  }
  // The carriage return ends the piece and its line feed is a line of its own, so
  // nothing is left behind to read as area 0.
  EXPECT_EQ(areasOf(compile(longAreas + "\n").control.header), (std::vector<int16_t>{6}));
}

TEST(CompileConfiguration, FileNameMatchesInAnyCase) {
  Compiled result = compile("areas 2,3\r\n", "quillbox.cnf");
  ASSERT_FALSE(result.end);
  EXPECT_EQ(areasOf(result.control.header), (std::vector<int16_t>{2, 3}));
}

TEST(CompileConfiguration, MissingFileEndsTheRun) {
  test::ScratchDir dir(true);
  Console console = memoryConsole();
  Diagnostics diagnostics = memoryDiagnostics("quillbox");
  auto state = std::make_unique<QuillboxState>(console, diagnostics);
  try {
    compileConfiguration(*state);
    FAIL() << "no end";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.message, "\nCan't find QUILLBOX.CNF !    Abort!\n");
    EXPECT_EQ(end.status, 3);
    EXPECT_TRUE(end.abnormal);
  }
  EXPECT_EQ(console.captured, "Compiling configuration table :   ");
}

// Values that do not fit their fields are refused with the line and its keyword,
// never cut short.
TEST(CompileConfiguration, RefusesWhatDoesNotFit) {
  const std::string name36(36, 'n');
  struct Case {
    std::string cnf;
    std::string message;
  } cases[] = {
      {"users " + std::string(60, 'u') + "\r\n",
       "\nQUILLBOX.CNF line 1 (users): the text is longer than 59 characters.  Abort!\n"},
      {"% first\r\nPATH " + std::string(40, 'p') + "\r\n",
       "\nQUILLBOX.CNF line 2 (path): the text is longer than 39 characters.  Abort!\n"},
      {"link " + std::string(60, 'l'),
       "\nQUILLBOX.CNF line 1 (link): the text is longer than 59 characters.  Abort!\n"},
      {"alias " + name36 + ",Sysop\r\n", "\nQUILLBOX.CNF line 1 (alias): the first name "
                                         "is longer than 35 characters.  Abort!\n"},
      {"alert Sysop," + name36 + "\r\n", "\nQUILLBOX.CNF line 1 (alert): the second name "
                                         "is longer than 35 characters.  Abort!\n"},
      {"netmail " + name36 + ",1/2\r\n", "\nQUILLBOX.CNF line 1 (netmail): the name is "
                                         "longer than 35 characters.  Abort!\n"},
      {"netmail Sysop,12345,CRASH\r\n",
       "\nQUILLBOX.CNF line 1 (netmail): the net/node field holds no \"/\".  Abort!\n"},
      {"netmail Sysop\r\n",
       "\nQUILLBOX.CNF line 1 (netmail): the net/node field holds no \"/\".  Abort!\n"},
      {"netmail Sysop",
       "\nQUILLBOX.CNF line 1 (netmail): the net/node field holds no \"/\".  Abort!\n"},
      {"areas " + repeated("1,", 100) + "2\r\n",
       "\nQUILLBOX.CNF line 1 (areas): more than 100 areas.  Abort!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cnf);
    Compiled result = compile(c.cnf);
    ASSERT_TRUE(result.end);
    EXPECT_EQ(result.end->message, c.message);
    EXPECT_EQ(result.end->status, 3);
    EXPECT_TRUE(result.end->abnormal);
  }
}

TEST(CompileConfiguration, RefusesALineThatWouldWrapAListCount) {
  std::string cnf = repeated("alias A,B\r\n", 65536);
  Compiled result = compile(cnf);
  ASSERT_TRUE(result.end);
  EXPECT_EQ(result.end->message,
            "\nQUILLBOX.CNF line 65536 (alias): more than 65535 lines of "
            "this keyword.  Abort!\n");
}

} // namespace
} // namespace qb
