// The editor in a real terminal: tmux on a private socket, 80 x 25, UTF-8. These
// check what a person sees and that the terminal's settings and the shell's screen
// come back on every way out.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/board.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::makeHeader;

const std::string kQuillbox = QUILLBOX_BIN;
constexpr std::string_view kShellLine = "A line of the shell before the editor";

std::string findTmux() {
  for (const char* candidate : {"/usr/bin/tmux", "/usr/local/bin/tmux", "/bin/tmux"})
    if (fs::exists(candidate))
      return candidate;
  return "";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    // Columns that were written and erased again come with their blanks: cut them, as
    // a person does not see them.
    std::string row = text.substr(start, end - start);
    row.erase(row.find_last_not_of(' ') + 1);
    out.push_back(row);
    start = end + 1;
  }
  return out;
}

// One tmux server on its own socket with one pane that runs the editor on a board.
// The pane's shell notes the terminal settings before and after, and the status.
class TerminalTest : public testing::Test {
protected:
  void SetUp() override {
    tmux = findTmux();
    if (tmux.empty())
      GTEST_SKIP() << "tmux is not installed";
    test::writeAreaDefinition(board, 0, "msgs\\", kAreaMatrix);
    MessageHeader h = makeHeader("Sysop", "All", kAttrPrivate, "Welcome");
    h.origNet = 321;
    h.origNode = 4;
    test::writeMessage(board, "msgs/1.msg", h, "Hello\r\nWorld\r\n");
    test::writeMessage(board, "msgs/2.msg", makeHeader("Joe", "Sysop"), "Hi\r");
  }
  void TearDown() override {
    if (started)
      tmuxCommand({"kill-server"});
  }

  test::RunResult tmuxCommand(std::vector<std::string> args) {
    args.insert(args.begin(), {"-S", (sockets / socketName).string(), "-f", "/dev/null"});
    return test::runProgram(tmux, args, board.path());
  }

  // `locale` is the editor's; tmux itself always draws in UTF-8. `path` goes first on
  // the editor's PATH.
  void start(int columns, int rows, const std::string& locale = "C.UTF-8",
             const std::string& path = "") {
    // The shell writes a line of its own first. The editor runs with the pid of a
    // shell that notes it and then becomes it. The PATH is set in the pane's shell,
    // which its start-up files could otherwise set anew.
    std::string script =
        (path.empty() ? "" : "PATH='" + path + "':\"$PATH\"; export PATH; ") +
        "stty -g > before; echo '" + std::string(kShellLine) +
        "'; sh -c 'echo $$ > pid; exec \"$0\" editor' '" + kQuillbox +
        "'; echo $? > status; stty -g > after.new; mv after.new after; "
        "exec sleep 600";
    setenv("LC_ALL", "C.UTF-8", 1);
    test::RunResult r =
        tmuxCommand({"new-session", "-d", "-x", std::to_string(columns), "-y",
                     std::to_string(rows), "-e", "LC_ALL=" + locale, "-e",
                     "LANG=" + locale, "-c", board.path().string(), script});
    ASSERT_EQ(r.status, 0) << r.err;
    started = true;
  }

  // The pane's rows as they stand, each one entire.
  std::vector<std::string> rows() { return lines(screen()); }

  // Waits until row `row` (counted from 1) reads `text` exactly.
  bool waitForRow(size_t row, std::string_view text) {
    for (int i = 0; i < 400; ++i) {
      auto now = rows();
      if (now.size() >= row && now[row - 1] == text)
        return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  std::string screen() { return tmuxCommand({"capture-pane", "-p", "-J"}).out; }

  bool waitFor(std::string_view text) {
    // Generous: a loaded machine running the sanitizer build is slow to draw.
    for (int i = 0; i < 400; ++i) {
      if (screen().find(text) != std::string::npos)
        return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // The exit status once the editor has ended. The settings file appears whole (it is
  // renamed into place), and only after the status was written.
  std::string waitForStatus() {
    for (int i = 0; i < 400; ++i) {
      if (board.exists("after"))
        return board.read("status");
      std::this_thread::sleep_for(50ms);
    }
    return "still running";
  }

  // Ends this round's server and the shell's notes, for another start on the same
  // board. A server of its own each round: a killed server may still hold its socket.
  void endRound() {
    tmuxCommand({"kill-server"});
    for (const char* note : {"after", "status", "pid"})
      fs::remove(board.path() / note);
  }

  void keys(std::vector<std::string> names) {
    names.insert(names.begin(), "send-keys");
    tmuxCommand(names);
  }
  void typed(const std::string& text) { tmuxCommand({"send-keys", "-l", text}); }

  std::string tmux;
  test::ScratchDir board;
  test::ScratchDir sockets;
  bool started = false;
  std::string socketName = "sock";
};

TEST_F(TerminalTest, ShowsTheFrameAndRestoresTheTerminalAfterQ) {
  start(80, 25);
  ASSERT_TRUE(waitFor("Enter command :"));
  auto rows = lines(screen());
  ASSERT_GE(rows.size(), 23u);
  EXPECT_EQ(rows[1], "                                                     "
                     "┌────────────────────────┐");
  EXPECT_EQ(rows[2], "  From : Sysop                                       "
                     "│ Area    :00            │");
  EXPECT_EQ(rows[5], "─────────────────────────────────────────────────────"
                     "┤ Low :0001   High:0002  │");
  EXPECT_EQ(rows[6], "  Bits : PVT                                         "
                     "├────────────────────────┘");
  EXPECT_EQ(rows[8], "            Origin:321/4      Destination:0/0        "
                     "└─────────────────────────");
  std::string rule;
  for (int i = 0; i < 80; ++i)
    rule += "─";
  EXPECT_EQ(rows[10], rule);
  EXPECT_TRUE(rows[11].starts_with("Commmands :  T)o"));
  EXPECT_EQ(rows[21], "                                  ESC to cancel");
  EXPECT_EQ(rows[22], "Enter command :");
  typed("q");
  EXPECT_EQ(waitForStatus(), "0\n");
  EXPECT_EQ(board.read("after"), board.read("before"));
  // The shell's screen is back as it was, and the closing lines follow its own.
  rows = lines(screen());
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], kShellLine);
  EXPECT_EQ(rows[1], "Thank you for using Quillbox 2.06!");
  EXPECT_EQ(rows[2], "Have you sent a contribution to the author?!?");
  EXPECT_EQ(screen().find("Commmands"), std::string::npos);
}

TEST_F(TerminalTest, CtrlCEndsTheRunAndRestoresTheTerminal) {
  start(80, 25);
  ASSERT_TRUE(waitFor("Enter command :"));
  typed("t");
  ASSERT_TRUE(waitFor("To :"));
  keys({"C-c"});
  EXPECT_EQ(waitForStatus(), "1\n");
  EXPECT_EQ(board.read("after"), board.read("before"));
  // The message stands on the shell's screen, below its own line.
  auto shown = rows();
  ASSERT_GE(shown.size(), 6u);
  EXPECT_EQ(shown[0], kShellLine);
  EXPECT_EQ(shown[5], "Abnormal program termination. Operator pressed Cntrl-C");
  EXPECT_EQ(screen().find("Commmands"), std::string::npos);
}

TEST_F(TerminalTest, AFatalEndLeavesItsMessageOnTheShellsScreen) {
  fs::remove(board.path() / "SYSTEM.BBS");
  start(80, 25);
  EXPECT_EQ(waitForStatus(), "3\n");
  EXPECT_EQ(board.read("after"), board.read("before"));
  auto shown = rows();
  ASSERT_GE(shown.size(), 6u);
  EXPECT_EQ(shown[0], kShellLine);
  // What failed and why comes first, on the error stream, then the message.
  EXPECT_EQ(shown[1], "quillbox: SYSTEM.BBS (" +
                          (fs::canonical(board.path()) / "SYSTEM.BBS").string() +
                          "): No such file or directory");
  EXPECT_EQ(shown[3], "Can't find OPUS system files!    Abort!!");
  EXPECT_EQ(shown[5], "Abnormal program termination");
}

TEST_F(TerminalTest, EndingSignalsRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP, SIGABRT}) {
    SCOPED_TRACE(signal);
    socketName = "sock" + std::to_string(signal);
    start(80, 25);
    ASSERT_TRUE(waitFor("Enter command :"));
    typed("t");
    ASSERT_TRUE(waitFor("To :"));
    ASSERT_EQ(kill(std::stoi(board.read("pid")), signal), 0);
    EXPECT_EQ(waitForStatus(), std::to_string(128 + signal) + "\n");
    EXPECT_EQ(board.read("after"), board.read("before"));
    EXPECT_EQ(rows().at(0), kShellLine);
    EXPECT_EQ(screen().find("Commmands"), std::string::npos);
    endRound();
  }
}

TEST_F(TerminalTest, CursorKeysEraseAndEscapeAsAPersonUsesThem) {
  start(80, 25);
  ASSERT_TRUE(waitFor("Enter command :"));
  std::string before = board.read("msgs/1.msg");
  // At the command prompt a cursor or function key that is no command does nothing;
  // above all its ESC does not cancel anything and its letters are no commands (Right
  // ends in "C", F1 in "P").
  keys({"Right"});
  keys({"F1"});
  keys({"IC"});
  typed("t");
  ASSERT_TRUE(waitFor("To :"));
  typed("ab");
  keys({"Left"});
  keys({"BSpace"});
  typed("c");
  ASSERT_TRUE(waitFor("To :ac"));
  keys({"Enter"});
  ASSERT_TRUE(waitFor("  To   : ac"));
  // A lone ESC cancels at once.
  typed("t");
  ASSERT_TRUE(waitFor("To :"));
  typed("zz");
  ASSERT_TRUE(waitFor("To :zz"));
  keys({"Escape"});
  ASSERT_TRUE(waitFor("Enter command :"));
  typed("q");
  EXPECT_EQ(waitForStatus(), "0\n");
  MessageHeader h = test::readHeader(board, "msgs/1.msg");
  EXPECT_EQ(h.toName.text(), "ac");
  EXPECT_EQ(h.attribute, kAttrPrivate);
  EXPECT_EQ(board.read("msgs/1.msg").substr(190), before.substr(190));
}

TEST_F(TerminalTest, ViewerAndMenuLandWhereTheyBelongOnAWiderScreen) {
  start(100, 30);
  ASSERT_TRUE(waitFor("Enter command :"));
  auto rows = lines(screen());
  ASSERT_GE(rows.size(), 23u);
  EXPECT_TRUE(rows[11].starts_with("Commmands :  T)o")) << rows[11];
  EXPECT_EQ(rows[22], "Enter command :");
  typed("v");
  ASSERT_TRUE(waitFor("Press any key to return to the menu"));
  rows = lines(screen());
  EXPECT_EQ(rows[11], "Hello");
  EXPECT_EQ(rows[12], "World");
  keys({"Escape"});
  ASSERT_TRUE(waitFor("Commmands"));
  typed("q");
  EXPECT_EQ(waitForStatus(), "0\n");
}

TEST_F(TerminalTest, OutsideAUtf8LocaleTheBoxesAreAsciiAndStayInPlace) {
  start(80, 25, "C");
  ASSERT_TRUE(waitFor("Enter command :"));
  auto rows = lines(screen());
  ASSERT_GE(rows.size(), 23u);
  EXPECT_EQ(rows[1], std::string(53, ' ') + "+" + std::string(24, '-') + "+");
  EXPECT_EQ(rows[2], "  From : Sysop                                       "
                     "| Area    :00            |");
  EXPECT_EQ(rows[5], std::string(53, '-') + "+ Low :0001   High:0002  |");
  EXPECT_EQ(rows[8], "            Origin:321/4      Destination:0/0        "
                     "+-------------------------");
  EXPECT_EQ(rows[10], std::string(80, '-'));
  EXPECT_TRUE(rows[11].starts_with("Commmands :  T)o")) << rows[11];
  typed("q");
  EXPECT_EQ(waitForStatus(), "0\n");
}

TEST_F(TerminalTest, ASmallScreenIsRefusedPlainly) {
  start(60, 20);
  EXPECT_EQ(waitForStatus(), "2\n");
  EXPECT_EQ(rows().at(0), kShellLine);
  EXPECT_NE(screen().find("The editor needs a screen of at least 80 columns and 25 rows; "
                          "this one has 60 columns and 20 rows."),
            std::string::npos);
  EXPECT_EQ(board.read("after"), board.read("before"));
  EXPECT_EQ(screen().find("Commmands"), std::string::npos);
}

TEST_F(TerminalTest, PageAndArrowKeysStepHomeAndEndGoToTheEnds) {
  test::writeMessage(board, "msgs/5.msg", makeHeader("Five", "Sysop"));
  start(80, 25);
  ASSERT_TRUE(waitFor("Message :0001"));
  struct Step {
    std::string key;
    std::string shown;
  } steps[] = {{"NPage", "0002"}, {"Down", "0005"}, {"Down", "0005"}, {"Up", "0002"},
               {"PPage", "0001"}, {"End", "0005"},  {"Home", "0001"}};
  for (const Step& step : steps) {
    keys({step.key});
    EXPECT_TRUE(waitFor("Message :" + step.shown)) << step.key;
  }
  typed("q");
  EXPECT_EQ(waitForStatus(), "0\n");
}

TEST_F(TerminalTest, TheViewerShowsEachLineAndTheLettersOfTheCodePage) {
  struct Case {
    std::string locale;
    std::string third;
  } cases[] = {{"C.UTF-8", "grüße aus München"}, {"C", "gr??e aus M?nchen"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    socketName = "sock" + c.locale;
    test::writeMessage(board, "msgs/1.msg", makeHeader("Sysop", "All"),
                       "Welcome, and thanks for calling.\rRead the bulletins first.\r"
                       "gr\x81\xe1"
                       "e aus M\x81nchen\r");
    start(80, 25, c.locale);
    ASSERT_TRUE(waitFor("Enter command :"));
    typed("v");
    ASSERT_TRUE(waitFor("Press any key to return to the menu"));
    auto shown = rows();
    ASSERT_GE(shown.size(), 23u);
    EXPECT_EQ(shown[11], "Welcome, and thanks for calling.");
    EXPECT_EQ(shown[12], "Read the bulletins first.");
    EXPECT_EQ(shown[13], c.third);
    EXPECT_EQ(shown[22], "                   Press any key to return to the menu");
    typed(" ");
    ASSERT_TRUE(waitFor("Commmands"));
    typed("q");
    EXPECT_EQ(waitForStatus(), "0\n");
    endRound();
  }
}

TEST_F(TerminalTest, LongBitsAndAddressesLeaveNothingForTheMessageAfter) {
  MessageHeader wide = makeHeader("Sysop", "All", 0xFFFF);
  wide.origNet = wide.origNode = wide.destNet = wide.destNode = -32768;
  test::writeMessage(board, "msgs/1.msg", wide);
  start(80, 25);
  ASSERT_TRUE(waitFor("RET RECP AT REQ UPD REQ"));
  typed("+");
  ASSERT_TRUE(waitFor("Message :0002"));
  auto shown = rows();
  ASSERT_GE(shown.size(), 9u);
  EXPECT_EQ(shown[6], "  Bits :                                             "
                      "├────────────────────────┘");
  EXPECT_EQ(shown[7], "─────────────────────────────────────────────────────┤  MATRIX");
  EXPECT_EQ(shown[8], "            Origin:0/0        Destination:0/0        "
                      "└─────────────────────────");
  typed("q");
  EXPECT_EQ(waitForStatus(), "0\n");
}

// Long lines take two rows each: a page ends where its rows are full, so that the
// frame above never scrolls away and the prompt keeps its row.
TEST_F(TerminalTest, TheViewersPagesFitBetweenTheFrameAndThePrompt) {
  std::string text;
  std::vector<std::string> wanted; // every row of the text, in order
  for (int n = 1; n <= 12; ++n) {
    std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    std::string line = "Line " + number + " " + std::string(72, 'y') + "=" + number;
    ASSERT_EQ(line.size(), 83u);
    text += line + "\r";
    wanted.push_back(line.substr(0, 80));
    wanted.push_back(line.substr(80));
  }
  test::writeMessage(board, "msgs/1.msg", makeHeader("Sysop", "All"), text);
  start(80, 25);
  ASSERT_TRUE(waitFor("Enter command :"));
  auto frame = rows();
  ASSERT_GE(frame.size(), 11u);
  frame.resize(11);
  typed("v");
  const std::string more =
      std::string(15, ' ') + "Press any key to see more or ESC to quit";
  const std::string last = std::string(19, ' ') + "Press any key to return to the menu";
  std::vector<std::string> seen;
  std::string firstRow;
  for (int page = 1; page <= 4; ++page) {
    SCOPED_TRACE(page);
    // Wait for the page: a prompt on row 23 and a first row new to this page.
    std::vector<std::string> now;
    for (int i = 0; i < 400; ++i) {
      now = rows();
      if (now.size() >= 23 && (now[22] == more || now[22] == last) && now[11] != firstRow)
        break;
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_GE(now.size(), 23u);
    EXPECT_EQ(std::vector<std::string>(now.begin(), now.begin() + 11), frame);
    ASSERT_TRUE(now[22] == more || now[22] == last) << now[22];
    firstRow = now[11];
    size_t end = 22;
    while (end > 11 && now[end - 1].empty())
      --end;
    seen.insert(seen.end(), now.begin() + 11, now.begin() + static_cast<long>(end));
    typed(" ");
    if (now[22] == last)
      break;
  }
  EXPECT_EQ(seen, wanted);
  ASSERT_TRUE(waitFor("Commmands"));
  typed("q");
  EXPECT_EQ(waitForStatus(), "0\n");
}

TEST_F(TerminalTest, ANoteCanBeReadUntilTheNextKey) {
  start(80, 25);
  ASSERT_TRUE(waitFor("Enter command :"));
  typed("m9");
  keys({"Enter"});
  const std::string withNote = "Enter command :    That area does not exist";
  ASSERT_TRUE(waitForRow(23, withNote));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(rows().at(22), withNote);
  typed("x");
  EXPECT_TRUE(waitForRow(23, "Enter command :"));
  typed("q");
  EXPECT_EQ(waitForStatus(), "0\n");
}

TEST_F(TerminalTest, TypedLettersAreStoredInTheCodePage) {
  start(80, 25);
  ASSERT_TRUE(waitFor("Enter command :"));
  typed("t");
  ASSERT_TRUE(waitFor("To :"));
  // The euro sign is no character of the code page: it is not taken.
  typed("Jürgen Möller€ ½");
  ASSERT_TRUE(waitFor("To :Jürgen Möller ½"));
  keys({"Enter"});
  ASSERT_TRUE(waitFor("  To   : Jürgen Möller ½"));
  typed("q");
  EXPECT_EQ(waitForStatus(), "0\n");
  EXPECT_EQ(test::readHeader(board, "msgs/1.msg").toName.text(),
            "J\x81rgen M\x94ller \xab");
}

TEST_F(TerminalTest, AResizedWindowIsDrawnWholeWithTheSameMessage) {
  start(80, 25);
  ASSERT_TRUE(waitFor("Enter command :"));
  typed("2");
  keys({"Enter"});
  ASSERT_TRUE(waitFor("Message :0002"));
  typed("t");
  ASSERT_TRUE(waitFor("To :"));
  typed("half");
  ASSERT_TRUE(waitFor("To :half"));
  auto before = rows();
  before.resize(25);
  tmuxCommand({"resize-window", "-x", "100", "-y", "30"});
  ASSERT_TRUE(waitForRow(23, "To :half"));
  auto wider = rows();
  ASSERT_GE(wider.size(), 25u);
  wider.resize(25);
  EXPECT_EQ(wider, before);
  // Too small: a plain note until the window is large enough again.
  tmuxCommand({"resize-window", "-x", "60", "-y", "20"});
  ASSERT_TRUE(waitForRow(2, "Make it at least 80 x 25 to go on."));
  EXPECT_EQ(rows().at(0), "Quillbox editor: this window is 60 x 20.");
  typed("zz"); // not taken while the note stands
  tmuxCommand({"resize-window", "-x", "80", "-y", "25"});
  ASSERT_TRUE(waitForRow(23, "To :half"));
  auto again = rows();
  again.resize(25);
  EXPECT_EQ(again, before);
  // The prompt goes on where it was, on the same message.
  typed("way");
  keys({"Enter"});
  ASSERT_TRUE(waitFor("  To   : halfway"));
  typed("q");
  EXPECT_EQ(waitForStatus(), "0\n");
  EXPECT_EQ(test::readHeader(board, "msgs/2.msg").toName.text(), "halfway");
}

TEST_F(TerminalTest, AFailedPrintShowsWhatTheSpoolerSaid) {
  board.write("bin/lp",
              "#!/bin/sh\ncat >/dev/null\n"
              "echo 'lp: Error - no default destination available.' >&2\nexit 1\n");
  fs::permissions(board.path() / "bin/lp", fs::perms::owner_all);
  start(80, 25, "C.UTF-8", (board.path() / "bin").string());
  ASSERT_TRUE(waitFor("Enter command :"));
  typed("*");
  EXPECT_TRUE(waitForRow(
      23,
      "Enter command :    Not printed: lp: Error - no default destination available."));
  typed("q");
  EXPECT_EQ(waitForStatus(), "0\n");
}

} // namespace
} // namespace qb
