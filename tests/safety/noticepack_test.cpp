// A pack of an area between the compile and a logon: the numbers of USERBASE.CTL then
// name other messages, and the notice must list only what is still the caller's mail,
// with one open of each listed message and no read of a message directory. quillinfo
// shows the same notice and why each entry is left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/quillbox/runboard.h"
#include "tests/safety/safetyboard.h"
#include "tests/safety/tracedrun.h"
#include "tests/support/json.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

const std::string kNote = "NOTE: Received messages not included.....\r\n";

// Area 1 as compiled: John Smith's own 2, his alias's 4, and 3 and 6 to Help Desk,
// whom an alert pair watches for him, and 9; general mail 5 and 7. Area 4: his 1.
void compileBoard(const ScratchDir& dir) {
  writeSmallBoard(dir, "areas 1,2,3,4\r\nusers USERS.BBS\r\nformat 1\r\n"
                       "alias Johnny,John Smith\r\nalert John Smith,Help Desk\r\n"
                       "general Sysop,All\r\n");
  const std::pair<const char*, const char*> area1[] = {
      {"Fred", "Jane Doe"}, {"Fred", "John Smith"}, {"Fred", "Help Desk"},
      {"Fred", "Johnny"},   {"Sysop", "All"},       {"Fred", "Help Desk"},
      {"Sysop", "All"},     {"Fred", "Jane Doe"},   {"Fred", "John Smith"}};
  for (size_t n = 1; n <= std::size(area1); ++n)
    writeMessage(dir, "MSGS/1/" + std::to_string(n) + ".msg",
                 makeHeader(area1[n - 1].first, area1[n - 1].second));
  writeMessage(dir, "MSGS/4/1.msg", makeHeader("Fred", "John Smith"));
  ASSERT_EQ(runQuillbox(dir, {"compile"}).status, 0);
  dir.write("QUILLBOX.DAT", "1 John Smith\tcalled\r\n");
}

// The board packs area 1: messages 1 and 4 are purged, the rest move down. Now 1 is
// John Smith's, 2 and 4 are to Help Desk, 3 and 5 general, 6 to Jane Doe, 7 his; 8
// and 9 are gone.
void packArea1(const ScratchDir& dir) {
  fs::remove(dir / "MSGS/1/1.msg");
  fs::remove(dir / "MSGS/1/4.msg");
  uint16_t next = 1;
  for (int n : {2, 3, 5, 6, 7, 8, 9})
    fs::rename(dir / ("MSGS/1/" + std::to_string(n) + ".msg"),
               dir / ("MSGS/1/" + std::to_string(next++) + ".msg"));
}

std::string noticeOf(std::string_view area1) {
  return "You have mail waiting : \r\n   Msg Area 1: " + std::string(area1) +
         " \r\n   Msg Area 4: 1\r\n" + kNote;
}

TEST(NoticeAfterAPack, ListsOnlyWhatIsStillTheCallersMail) {
  ScratchDir dir;
  compileBoard(dir);
  ASSERT_EQ(runProgram(QUILLNOTE_BIN, {}, dir.path()).status, 0);
  EXPECT_EQ(readAnyCase(dir, "QUILLBOX.BBS"), noticeOf("2, 3, 4, 6, 9, 5, 7"));

  packArea1(dir);
  RunResult run = runProgram(QUILLNOTE_BIN, {}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // 2 and 4 are to Help Desk, 5 general mail; 3 is general mail in his own list, 6 is
  // Jane Doe's, 9 is gone, and the general 7 is his own message now.
  EXPECT_EQ(readAnyCase(dir, "QUILLBOX.BBS"), noticeOf("2, 4, 5"));

  // The update after the call lists his mail as the board now holds it.
  ASSERT_EQ(runQuillbox(dir, {"update"}).status, 0);
  dir.write("QUILLBOX.DAT", "1 John Smith\tcalled again\r\n");
  ASSERT_EQ(runProgram(QUILLNOTE_BIN, {}, dir.path()).status, 0);
  EXPECT_EQ(readAnyCase(dir, "QUILLBOX.BBS"), noticeOf("1, 2, 4, 7, 3, 5"));
}

TEST(NoticeAfterAPack, OneOpenOfEachListedMessageAndNoDirectoryRead) {
  if (installedStrace().empty())
    GTEST_SKIP() << "strace is not installed";
  ASSERT_EQ(straceProblem(), "");
  ScratchDir dir;
  compileBoard(dir);
  packArea1(dir);
  std::string messages = realPath(dir, "MSGS");
  std::map<std::string, int> opens;
  for (const TracedCall& call :
       callsWithPaths("openat,getdents,getdents64", QUILLNOTE_BIN, {}, dir.path())) {
    if (call.name != "openat") {
      EXPECT_EQ(call.arguments.find(messages), std::string::npos)
          << call.name << "(" << call.arguments << ")";
      continue;
    }
    size_t at = call.arguments.find("MSGS/");
    size_t end = call.arguments.find('"', at);
    std::string name = at == std::string::npos ? "" : call.arguments.substr(at, end - at);
    if (name.ends_with(".msg") || name.ends_with(".MSG"))
      ++opens[name];
  }
  // Every listed entry's message once; 9 is tried in both spellings of DOS boards.
  std::map<std::string, int> expected{
      {"MSGS/1/2.msg", 1}, {"MSGS/1/3.msg", 1}, {"MSGS/1/4.msg", 1},
      {"MSGS/1/5.msg", 1}, {"MSGS/1/6.msg", 1}, {"MSGS/1/7.msg", 1},
      {"MSGS/1/9.msg", 1}, {"MSGS/1/9.MSG", 1}, {"MSGS/4/1.msg", 1}};
  EXPECT_EQ(opens, expected);
  EXPECT_EQ(readAnyCase(dir, "QUILLBOX.BBS"), noticeOf("2, 4, 5"));
}

TEST(NoticeAfterAPack, QuillinfoShowsTheSameNoticeAndWhyEachEntryIsLeftOut) {
  ScratchDir dir;
  compileBoard(dir);
  packArea1(dir);
  RunResult run =
      runProgram(QUILLINFO_BIN, {"--json", "user", "John", "Smith"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  JsonValue user = parseJson(run.out)["user"];
  std::string notice = noticeOf("2, 4, 5");
  std::erase(notice, '\r');
  EXPECT_EQ(user["notice"].asString(), notice);
  std::vector<std::string> listed;
  for (const JsonValue& entry : user["listed"].array)
    listed.push_back(std::to_string(entry["area"].asInt()) + "/" +
                     std::to_string(entry["number"].asInt()));
  EXPECT_EQ(listed, (std::vector<std::string>{"1/2", "1/4", "1/5", "4/1"}));
  std::map<std::string, std::string> stale;
  for (const JsonValue& message : user["notListed"].array)
    if (message["reason"].asString() == "stale-entry")
      stale[std::to_string(message["area"].asInt()) + "/" +
            std::to_string(message["number"].asInt())] = message["detail"].asString();
  const std::string packed =
      ": the area was packed or purged since the last update; the notice leaves it out";
  EXPECT_EQ(stale, (std::map<std::string, std::string>{
                       {"1/3", "in his list, but the message of this number is now to "
                               "\"All\"" +
                                   packed},
                       {"1/6", "in his list, but the message of this number is now to "
                               "\"Jane Doe\"" +
                                   packed},
                       {"1/9", "in his list, but no message of this number opens: the "
                               "notice leaves it out"},
                       {"1/7", "in the general list, but the message of this number is "
                               "now no general mail" +
                                   packed}}));

  // The text says the same; a message that is gone is shown as such.
  RunResult text = runProgram(QUILLINFO_BIN, {"user", "John", "Smith"}, dir.path());
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\nNot listed: 6 messages\n"
                          "    1/3       from Sysop: \"Subject\"\n"
                          "              in his list, but the message of this number is "
                          "now to \"All\"" +
                          packed + "\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("    1/9       (no such message)\n"
                          "              in his list, but no message of this number "
                          "opens: the notice leaves it out\n"),
            std::string::npos)
      << text.out;
}

} // namespace
} // namespace qb::test
