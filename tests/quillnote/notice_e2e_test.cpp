// The notice writer run on a board made in a scratch directory: QUILLBOX.CTL and
// USERBASE.CTL are built with the system's own encoders, the notices and the console
// are compared byte for byte.
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "board/controlfile.h"
#include "records/userbasecodec.h"
#include "tests/support/board.h"
#include "tests/support/testsupport.h"

namespace qb::test {
namespace {

const std::string kStart = "\x1b[2J\n"
                           "Quillbox 2.06!  The mail notice of the logon\n"
                           "Looking up the messages that wait for the caller.\n";
const std::string kFound = "\nSearching for John Smith...Found!\n";
const std::string kNotFound = "\nSearching for John Smith...";

// Pair k of the test board is (k, 31 + k).
std::string pair(int k) {
  return "\x1b[" + std::to_string(k) + ";" + std::to_string(31 + k) + "m";
}

const std::string kNote = "NOTE: Received messages not included.....\r\n";
const std::string kColourNote =
    "\x1b[1;37mNOTE: \x1b[0;37mReceived messages not included.....\r\n";
const std::string kProduct = "Mail notice by Quillbox 2.06!\r\n";
const std::string kLink = "\x0fSNEWS.BBS\r\n";
const std::string kTrailer = kNote + kProduct + kLink;
const std::string kColourTrailer = kColourNote + pair(6) + kProduct + kLink;

using test::UserMail;

// A board whose areas 3 and 7 live in msgs\3\ and msgs\7\, and whose caller John Smith
// has four messages in area 3 and one in area 7; area 3 also holds a general message.
// Each entry's message is there: to its user from Fred, the general one from Board to
// All, which the general pair makes general mail.
struct Board {
  ControlFile control;
  std::vector<MailEntry> general{{3, 40, 4}};
  std::vector<UserMail> users{
      {"Anne Archer", {{3, 2, 0}, {7, 3, 0}}},
      {"John Smith", {{7, 21, 0}, {3, 12, 1}, {3, 15, 0}, {3, 17, 5}}},
      {"Zoe Zed", {{3, 9, 0}}}};
  std::optional<std::string> logon = "1 John Smith\tLocal\r\n";
  std::vector<std::pair<std::string, std::string>> files{
      {"msgs/3/DIR.BBS", "Local Chat\r\n"}};
  // Where the messages of each area are written.
  std::map<int16_t, std::string> messageDirs{{3, "msgs/3"}, {7, "msgs/7"}};

  Board() {
    ControlHeader& h = control.header;
    h.areaList.fill(0);
    h.areaList[0] = 3;
    h.areaList[1] = 7;
    h.areaList[2] = kAreaListEnd;
    control.areas[0].msgPath.set("msgs\\3\\");
    control.areas[1].msgPath.set("MSGS\\7\\");
    h.noticeFormat = 1;
    h.showCopyright = 1;
    h.linkText.set("NEWS.BBS");
    h.coloursConfigured = 1;
    NamePair general;
    general.firstName.set("Board");
    general.secondName.set("All");
    control.generals = {general};
    for (int k = 0; k < 7; ++k)
      h.colourPairs[static_cast<size_t>(k)] = {static_cast<int16_t>(k),
                                               static_cast<int16_t>(31 + k)};
  }
};

Bytes userBaseBytes(const Board& board) {
  return test::userBaseBytes(board.general, board.users);
}

void makeBoard(const ScratchDir& dir, const Board& board) {
  dir.write("QUILLBOX.CTL", encodeControlFile(board.control));
  dir.write("USERBASE.CTL", userBaseBytes(board));
  if (board.logon)
    dir.write("QUILLBOX.DAT", *board.logon);
  for (const auto& [name, content] : board.files)
    dir.write(name, content);
  std::filesystem::create_directories(dir / "msgs/7");
  auto writeEntries = [&](const std::vector<MailEntry>& entries, std::string_view from,
                          std::string_view to) {
    for (const MailEntry& entry : entries)
      if (auto at = board.messageDirs.find(entry.area); at != board.messageDirs.end())
        writeMessage(dir, at->second + "/" + std::to_string(entry.number) + ".msg",
                     makeHeader(from, to, entry.flags));
  };
  for (const UserMail& user : board.users)
    writeEntries(user.entries, "Fred", user.name);
  writeEntries(board.general, "Board", "All");
}

struct Outcome {
  RunResult run;
  std::optional<std::string> bbs;
  std::optional<std::string> gbs;
};

std::optional<std::string> fileIn(const ScratchDir& dir, std::string_view name) {
  if (!dir.exists(name))
    return std::nullopt;
  return dir.read(name);
}

Outcome runOn(const ScratchDir& dir) {
  Outcome outcome;
  outcome.run = runProgram(QUILLNOTE_BIN, {}, dir.path());
  outcome.bbs = fileIn(dir, "QUILLBOX.BBS");
  outcome.gbs = fileIn(dir, "QUILLBOX.GBS");
  return outcome;
}

Outcome runBoard(const Board& board) {
  ScratchDir dir;
  makeBoard(dir, board);
  return runOn(dir);
}

struct NoticeCase {
  const char* what;
  std::function<void(Board&)> change;
  std::string bbs;
  std::optional<std::string> gbs; // none: no colour notice is written
  std::string console = kStart + kFound;
};

void expectNotices(const NoticeCase& c) {
  SCOPED_TRACE(c.what);
  Board board;
  if (c.change)
    c.change(board);
  Outcome outcome = runBoard(board);
  EXPECT_EQ(outcome.run.status, 0);
  EXPECT_EQ(outcome.run.out, c.console);
  EXPECT_EQ(outcome.run.err, "");
  EXPECT_EQ(outcome.bbs, c.bbs);
  EXPECT_EQ(outcome.gbs, c.gbs);
}

auto withFormat(int format, bool colours) {
  return [=](Board& b) {
    b.control.header.noticeFormat = static_cast<uint8_t>(format);
    b.control.header.coloursConfigured = colours ? 1 : 0;
  };
}

// Area 3: the caller's 12 (private), 15, 17 (private, received), then the general 40
// (received); area 7: 21, whose DIR.BBS is missing, so its title is its directory.
const std::string kFormat1 =
    "You have mail waiting : \r\n   Msg Area 3: 12p, 15, 17pr, 40r"
    " \r\n   Msg Area 7: 21\r\n";
const std::string kFormat2 = "You have mail waiting : \r\n   Msg Area 3: Local Chat\r\n"
                             "      12p, 15, 17pr, 40r \r\n   Msg Area 7: MSGS\\7\\\r\n"
                             "      21\r\n";
const std::string kFormat3 =
    "You have mail waiting : \r\n   Msg Area 3:\"Local Chat\"\r\n"
    "               Message number(s) : 12, 15, 17, 40\r\n"
    " \r\n   Msg Area 7:\"MSGS\\7\\\"\r\n"
    "               Message number(s) : 21\r\n\r\n";

std::string colourArea(int area) {
  return " \r\n   " + pair(0) + "Msg Area " + pair(1) + std::to_string(area) + ": ";
}
std::string colourNumbers(const std::vector<std::string>& numbers) {
  std::string out;
  for (size_t i = 0; i < numbers.size(); ++i)
    out += (i ? pair(3) + ", " : std::string()) + pair(2) + numbers[i];
  return out;
}
const std::string kHead = pair(6) + "You have mail waiting :";
const std::string kColourFormat1 = kHead + colourArea(3) +
                                   colourNumbers({"12p", "15", "17pr", "40r"}) +
                                   colourArea(7) + colourNumbers({"21"}) + "\r\n";
const std::string kColourFormat2 =
    kHead + colourArea(3) + pair(4) + "Local Chat\r\n\r\n" +
    colourNumbers({"12p", "15", "17pr", "40r"}) + colourArea(7) + pair(4) +
    "MSGS\\7\\\r\n\r\n" + colourNumbers({"21"}) + "\r\n";
const std::string kColourFormat3 =
    kHead + colourArea(3) + pair(4) + "\"Local Chat\"\r\n               " + pair(5) +
    "Message number(s) : " + colourNumbers({"12", "15", "17", "40"}) + "\r\n" +
    colourArea(7) + pair(4) + "\"MSGS\\7\\\"\r\n               " + pair(5) +
    "Message number(s) : " + colourNumbers({"21"}) + "\r\n\r\n";

TEST(QuillnoteFormats, EachLayoutInBothNotices) {
  const NoticeCase cases[] = {
      {"format 1, plain only", withFormat(1, false), kFormat1 + kTrailer, std::nullopt},
      {"format 2, plain only", withFormat(2, false), kFormat2 + kTrailer, std::nullopt},
      {"format 3, plain only", withFormat(3, false), kFormat3 + kTrailer, std::nullopt},
      {"format 1 with colours", withFormat(1, true), kFormat1 + kTrailer,
       kColourFormat1 + kColourTrailer},
      {"format 2 with colours", withFormat(2, true), kFormat2 + kTrailer,
       kColourFormat2 + kColourTrailer},
      {"format 3 with colours", withFormat(3, true), kFormat3 + kTrailer,
       kColourFormat3 + kColourTrailer},
  };
  for (const NoticeCase& c : cases)
    expectNotices(c);
}

TEST(QuillnoteFormats, OtherFormatsListNoGroups) {
  const NoticeCase cases[] = {
      {"format 0", withFormat(0, true), "You have mail waiting :\r\n" + kTrailer,
       kHead + "\r\n" + kColourTrailer},
      {"format 4", withFormat(4, false), "You have mail waiting :\r\n" + kTrailer,
       std::nullopt},
  };
  for (const NoticeCase& c : cases)
    expectNotices(c);
}

// Format 3 breaks the line after every eighth number.
TEST(QuillnoteFormats, FormatThreeWrapsAfterEightNumbers) {
  auto numbered = [](int count) {
    return [count](Board& b) {
      withFormat(3, true)(b);
      std::vector<MailEntry> entries;
      for (int n = 1; n <= count; ++n)
        entries.push_back({3, static_cast<uint16_t>(n), 1});
      b.users = {{"John Smith", entries}};
      b.general.clear();
    };
  };
  const std::string blanks(35, ' ');
  const std::string area = "You have mail waiting : \r\n   Msg Area 3:\"Local Chat\"\r\n"
                           "               Message number(s) : ";
  const std::string colourLine =
      kHead + colourArea(3) + pair(4) + "\"Local Chat\"\r\n               " + pair(5) +
      "Message number(s) : " + colourNumbers({"1", "2", "3", "4", "5", "6", "7", "8"});
  const NoticeCase cases[] = {
      {"exactly 8", numbered(8),
       area + "1, 2, 3, 4, 5, 6, 7, 8\r\n" + blanks + "\r\n\r\n" + kTrailer,
       colourLine + "\r\n" + blanks + "\r\n\r\n" + kColourTrailer},
      {"9", numbered(9),
       area + "1, 2, 3, 4, 5, 6, 7, 8, \r\n" + blanks + "9\r\n\r\n" + kTrailer,
       colourLine + pair(3) + ", \r\n" + blanks + pair(2) + "9\r\n\r\n" + kColourTrailer},
  };
  for (const NoticeCase& c : cases)
    expectNotices(c);
}

TEST(QuillnoteTitles, FirstLineOfDirBbs) {
  const std::string line79(79, 'T');
  auto onlyArea3 = [](int format, std::string dirBbs) {
    return [=](Board& b) {
      withFormat(format, false)(b);
      b.users = {{"John Smith", {{3, 5, 0}}}};
      b.general.clear();
      b.files = {{"msgs/3/Dir.bbs", dirBbs}};
    };
  };
  const std::string head = "You have mail waiting : \r\n   Msg Area 3:";
  const std::string numbers = "               Message number(s) : 5\r\n\r\n";
  const NoticeCase cases[] = {
      {"79 characters, format 3 drops the last", onlyArea3(3, line79 + "\r\nmore\r\n"),
       head + "\"" + line79.substr(0, 78) + "\"\r\n" + numbers + kTrailer, std::nullopt},
      {"79 characters, format 2 has no line end", onlyArea3(2, line79 + "X\r\n"),
       head + " " + line79 + "      5\r\n" + kTrailer, std::nullopt},
      {"78 characters keep their line end", onlyArea3(3, line79.substr(1) + "\r\n"),
       head + "\"" + line79.substr(1) + "\"\r\n" + numbers + kTrailer, std::nullopt},
      {"an empty DIR.BBS keeps the directory", onlyArea3(3, ""),
       head + "\"msgs\\3\\\"\r\n" + numbers + kTrailer, std::nullopt},
      {"a directory on drive C",
       [=](Board& b) {
         onlyArea3(2, "")(b);
         b.control.areas[0].msgPath.set("C:\\SYSOP\\");
         b.files = {{"drive_c/Sysop/DIR.BBS", "Sysop's Corner\r\n"}};
         b.messageDirs[3] = "drive_c/Sysop";
       },
       head + " Sysop's Corner\r\n      5\r\n" + kTrailer, std::nullopt},
      {"an end of file mark ends the title", onlyArea3(2, "Chat\x1a\r\nrest"),
       head + " Chat      5\r\n" + kTrailer, std::nullopt},
  };
  for (const NoticeCase& c : cases)
    expectNotices(c);
}

// Area 9 has mail but is no longer configured: there is no directory in which to look
// for its messages, so its entries are left out, and so is its line.
TEST(QuillnoteTitles, AreaMissingFromTheAreaList) {
  auto area9 = [](int format) {
    return [=](Board& b) {
      withFormat(format, true)(b);
      b.users = {{"John Smith", {{9, 5, 0}, {3, 12, 1}}}};
      b.general.clear();
    };
  };
  const NoticeCase cases[] = {
      {"format 2", area9(2),
       "You have mail waiting : \r\n   Msg Area 3: Local Chat\r\n      12p\r\n" +
           kTrailer,
       kHead + colourArea(3) + pair(4) + "Local Chat\r\n\r\n" + colourNumbers({"12p"}) +
           "\r\n" + kColourTrailer},
      {"format 1, nothing else",
       [=](Board& b) {
         area9(1)(b);
         b.users = {{"John Smith", {{9, 5, 0}}}};
       },
       "You have mail waiting :\r\n" + kTrailer, kHead + "\r\n" + kColourTrailer},
  };
  for (const NoticeCase& c : cases)
    expectNotices(c);
}

TEST(QuillnoteLookup, WhoIsFoundAndWhatHeIsShown) {
  auto plain = withFormat(1, false);
  const std::string sorry = "I'm sorry but you currently have no mail waiting\r\n";
  const NoticeCase cases[] = {
      {"another letter case, the last record",
       [&](Board& b) {
         plain(b);
         b.logon = "  JOHN SMITH\tSomewhere, Earth\r\n";
         b.users.pop_back();
       },
       kFormat1 + kTrailer, std::nullopt,
       kStart + "\nSearching for JOHN SMITH...Found!\n"},
      {"an area that only general mail uses",
       [&](Board& b) {
         plain(b);
         b.users = {{"John Smith", {{7, 21, 0}}}};
       },
       "You have mail waiting : \r\n   Msg Area 3: 40r \r\n   Msg Area 7: 21\r\n" +
           kTrailer,
       std::nullopt},
      {"no record, general mail exists",
       [&](Board& b) {
         plain(b);
         b.users.erase(b.users.begin() + 1);
       },
       kTrailer, std::nullopt, kStart + kNotFound},
      {"no record, no general mail",
       [&](Board& b) {
         withFormat(1, true)(b);
         b.users.erase(b.users.begin() + 1);
         b.general.clear();
       },
       sorry + kTrailer, pair(6) + sorry + kColourTrailer, kStart + kNotFound},
      {"no QUILLBOX.DAT",
       [&](Board& b) {
         plain(b);
         b.logon.reset();
         b.general.clear();
       },
       sorry + kTrailer, std::nullopt,
       kStart + "Could not find QUILLBOX.DAT. (No user mail will be found).\n" +
           "\nSearching for ..."},
  };
  for (const NoticeCase& c : cases)
    expectNotices(c);
}

TEST(QuillnoteTrailer, NoteProductAndLinkLines) {
  auto trailer = [](int showReceived, int noteValue, int copyright, const char* link) {
    return [=](Board& b) {
      b.users.erase(b.users.begin() + 1); // general mail only: the notice is its trailer
      ControlHeader& h = b.control.header;
      h.showReceived = static_cast<uint8_t>(showReceived);
      h.receivedNoteValue = static_cast<uint8_t>(noteValue);
      h.showCopyright = static_cast<uint8_t>(copyright);
      h.linkText.set(link);
    };
  };
  const NoticeCase cases[] = {
      {"everything", trailer(0, 0, 1, "NEWS.BBS"), kTrailer, kColourTrailer,
       kStart + kNotFound},
      {"received messages shown", trailer(1, 0, 1, "NEWS.BBS"), kProduct + kLink,
       pair(6) + kProduct + kLink, kStart + kNotFound},
      {"note value set", trailer(0, 2, 0, "NEWS.BBS"), kLink, kLink, kStart + kNotFound},
      {"no link", trailer(0, 0, 0, ""), kNote, kColourNote, kStart + kNotFound},
  };
  for (const NoticeCase& c : cases)
    expectNotices(c);
}

TEST(QuillnoteSysopTexts, OwnTextsAndTheirFallbacks) {
  auto texts = [](const char* mail, const char* nomail, bool found,
                  const std::vector<std::pair<std::string, std::string>>& files) {
    return [=](Board& b) {
      b.control.header.mailText.set(mail);
      b.control.header.nomailText.set(nomail);
      b.control.header.showCopyright = 0;
      b.control.header.linkText.set("");
      b.users = {{"John Smith", {{7, 21, 0}}}};
      if (!found)
        b.users.clear();
      b.general.clear();
      b.files = files;
    };
  };
  const std::string area7 = " \r\n   Msg Area 7: 21\r\n";
  const std::string colourArea7 = colourArea(7) + colourNumbers({"21"}) + "\r\n";
  const std::string sorry = "I'm sorry but you currently have no mail waiting\r\n";
  const NoticeCase cases[] = {
      {"a headline of each kind",
       texts("MAILHEAD", "", true,
             {{"mailhead.bbs", "\xcd\xcd Plain head\r\n"},
              {"MailHead.GBS", "\x1b[1mColour head\r\n"}}),
       "\xcd\xcd Plain head\r\n" + area7 + kNote,
       "\x1b[1mColour head\r\n" + colourArea7 + kColourNote},
      {"the plain headline serves both",
       texts("mailhead", "", true,
             {{"MAILHEAD.BBS", "One\nTwo\r\r\n\x1a"
                               "After"}}),
       "One\r\nTwo\r\r\n" + area7 + kNote,
       "One\r\nTwo\r\r\n" + colourArea7 + kColourNote},
      {"a missing headline", texts("nohead", "", true, {}),
       "You have mail waiting :" + area7 + kNote, kHead + colourArea7 + kColourNote,
       kStart + kFound + "Could not find file nohead. Using default Mail message.\n" +
           "Could not find file nohead.bbs. Using default Mail message.\n"},
      {"a no-mail text for colours only",
       texts("", "SORRY", false, {{"sorry.gbs", "\x1b[5mNothing\r\n"}}), sorry + kNote,
       "\x1b[5mNothing\r\n" + kColourNote,
       kStart + kNotFound + "Could not open SORRY. Using default nomail message.\n"},
      {"a missing no-mail text", texts("", "sorry", false, {}), sorry + kNote,
       pair(6) + sorry + kColourNote,
       kStart + kNotFound + "Could not open sorry. Using default nomail message.\n" +
           "Could not open sorry.bbs. Using default nomail message.\n"},
  };
  for (const NoticeCase& c : cases)
    expectNotices(c);
}

// Only the header, the area records and the rule lists are read: the user index behind
// them may be anything.
TEST(QuillnoteFiles, ReadsOnlyTheHeaderTheAreaRecordsAndTheRulesOfTheControlFile) {
  ScratchDir dir;
  Board board;
  board.control.header.coloursConfigured = 0;
  makeBoard(dir, board);
  std::string control = dir.read("QUILLBOX.CTL").substr(0, 540 + 2 * 82 + 72);
  dir.write("QUILLBOX.CTL", control + std::string(7, '\xff'));
  Outcome outcome = runOn(dir);
  EXPECT_EQ(outcome.run.status, 0);
  EXPECT_EQ(outcome.bbs, kFormat1 + kTrailer);
  EXPECT_EQ(outcome.gbs, std::nullopt);
}

// A notice that replaces an older one of another letter case takes over its name.
TEST(QuillnoteFiles, ReplacesTheOldNoticesInPlace) {
  ScratchDir dir;
  Board board;
  board.control.header.noticeFormat = 1;
  makeBoard(dir, board);
  dir.write("QUILLBOX.BBS", "old plain notice");
  dir.write("Quillbox.Gbs", "old colour notice");
  RunResult run = runProgram(QUILLNOTE_BIN, {}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("QUILLBOX.BBS"), kFormat1 + kTrailer);
  EXPECT_EQ(dir.read("Quillbox.Gbs"), kColourFormat1 + kColourTrailer);
  EXPECT_EQ(dir.list(),
            (std::vector<std::string>{"QUILLBOX.BBS", "QUILLBOX.CTL", "QUILLBOX.DAT",
                                      "Quillbox.Gbs", "USERBASE.CTL", "msgs"}));
}

struct Ownership {
  mode_t mode;
  uid_t user;
  gid_t group;
  bool operator==(const Ownership&) const = default;
};

Ownership ownershipOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

// The old notices are gone before the new ones are written, yet the new ones keep the
// mode and (where the run may set it) the owner that the sysop gave the old ones, also
// where a link names the notice elsewhere.
TEST(QuillnoteFiles, TheNewNoticesKeepTheOldOnesModeAndOwner) {
  ScratchDir dir;
  Board board;
  makeBoard(dir, board);
  dir.write("QUILLBOX.BBS", "old plain notice");
  dir.write("shared/notice.gbs", "old colour notice");
  std::filesystem::create_symlink("shared/notice.gbs", dir / "QUILLBOX.GBS");
  bool root = geteuid() == 0;
  Ownership plain{0660, root ? 65534 : geteuid(), root ? 65534 : getegid()};
  Ownership colour{0604, root ? 4321 : geteuid(), root ? 8765 : getegid()};
  for (auto [path, want] : {std::pair{dir / "QUILLBOX.BBS", plain},
                            std::pair{dir / "shared/notice.gbs", colour}}) {
    ASSERT_EQ(chown(path.c_str(), want.user, want.group), 0);
    ASSERT_EQ(chmod(path.c_str(), want.mode), 0);
  }
  RunResult run = runProgram(QUILLNOTE_BIN, {}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("QUILLBOX.BBS"), kFormat1 + kTrailer);
  EXPECT_EQ(dir.read("shared/notice.gbs"), kColourFormat1 + kColourTrailer);
  EXPECT_EQ(ownershipOf(dir / "QUILLBOX.BBS"), plain);
  EXPECT_EQ(ownershipOf(dir / "shared/notice.gbs"), colour);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "QUILLBOX.GBS"));
  EXPECT_EQ(dir.list("shared"), std::vector<std::string>{"notice.gbs"});
}

// A notice that is a link to what is no regular file (a FIFO, a directory) is neither
// removed nor replaced: whatever the link names is left as it is, the run ends naming
// the link, and the other notice goes all the same.
TEST(QuillnoteFatal, ALinkToWhatIsNoFileIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> make; // makes "target"
    std::filesystem::file_type type;
  } cases[] = {
      {"a FIFO",
       [](const ScratchDir& d) { ASSERT_EQ(mkfifo((d / "target").c_str(), 0600), 0); },
       std::filesystem::file_type::fifo},
      {"a directory",
       [](const ScratchDir& d) { std::filesystem::create_directory(d / "target"); },
       std::filesystem::file_type::directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Board board;
    makeBoard(dir, board);
    c.make(dir);
    std::filesystem::create_symlink("target", dir / "QUILLBOX.BBS");
    dir.write("QUILLBOX.GBS", "old colour notice");
    RunResult run = runProgram(QUILLNOTE_BIN, {}, dir.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out,
              kStart + "\nCould not remove QUILLBOX.BBS of the last logon.  Abort!\n\n");
    EXPECT_EQ(run.err, fileErrorLine("quillnote", dir, "QUILLBOX.BBS", "QUILLBOX.BBS",
                                     "a symbolic link to what is no regular file") +
                           "\nAbnormal program termination\n");
    EXPECT_EQ(std::filesystem::symlink_status(dir / "target").type(), c.type);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "QUILLBOX.BBS"));
    EXPECT_FALSE(dir.exists("QUILLBOX.GBS"));
  }
}

// A run that ends abnormally, whatever the reason, leaves no notice of the previous
// logon: the next caller would be shown another caller's mail.
TEST(QuillnoteFatal, NoNoticeOfAnEarlierCallerIsLeft) {
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> spoil;
    std::string consoleEnd;
    std::string file; // the file the error stream names: board name, relative path
    std::string path;
    std::string reason;            // and why
    std::vector<std::string> args; // run through the shell with these, when set
  };
  const std::string noEarlier = "; no notice of an earlier caller is left.  Abort!\n\n";
  const Case cases[] = {
      {"no QUILLBOX.CTL",
       [](const ScratchDir& d) { std::filesystem::remove(d / "QUILLBOX.CTL"); },
       kStart + "Could not find QUILLBOX.CTL.  Abort!\n\n",
       "QUILLBOX.CTL",
       "QUILLBOX.CTL",
       "No such file or directory",
       {}},
      {"an area list without its end",
       [](const ScratchDir& d) { d.write("QUILLBOX.CTL", std::string(700, 'c')); },
       kStart + "QUILLBOX.CTL holds no end to its area list.  Abort!\n\n",
       "QUILLBOX.CTL",
       "QUILLBOX.CTL",
       "no end to its area list",
       {}},
      {"no USERBASE.CTL",
       [](const ScratchDir& d) { std::filesystem::remove(d / "USERBASE.CTL"); },
       kStart + "Could not find USERBASE.CTL. (No mail will be found). Abort!\n",
       "USERBASE.CTL",
       "USERBASE.CTL",
       "No such file or directory",
       {}},
      {"the plain notice cannot be put in place",
       [](const ScratchDir& d) {
         std::filesystem::remove(d / "QUILLBOX.BBS");
         d.write("QUILLBOX.BBS/keep", "a directory in the way");
       },
       kStart + kFound + "\nCould not write QUILLBOX.BBS" + noEarlier,
       "QUILLBOX.BBS",
       "QUILLBOX.BBS",
       "Is a directory",
       {}},
      {"the disk takes no more",
       [](const ScratchDir&) {},
       kStart + kFound + "\nCould not write QUILLBOX.BBS" + noEarlier,
       "QUILLBOX.BBS",
       "QUILLBOX.BBS",
       "File too large",
       // 512 bytes at most per file: a write beyond that must fail, not kill the run
       {"-c", "ulimit -f 1; exec \"$0\"", QUILLNOTE_BIN}},
      {"the plain notice fits, the colour notice does not",
       [](const ScratchDir&) {},
       kStart + kFound + "\nCould not write QUILLBOX.GBS" + noEarlier,
       "QUILLBOX.GBS",
       "QUILLBOX.GBS",
       "File too large",
       {"-c", "ulimit -f 4; exec \"$0\"", QUILLNOTE_BIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Board board;
    std::vector<MailEntry> many;
    for (uint16_t n = 1; n <= 200; ++n)
      many.push_back({7, n, 0});
    board.users[1].entries = many; // notices of about 1 KB (plain) and 4 KB (colour)
    makeBoard(dir, board);
    dir.write("QUILLBOX.BBS", "old plain notice");
    dir.write("QUILLBOX.GBS", "old colour notice");
    c.spoil(dir);
    std::vector<std::string> before = dir.list();
    RunResult run = c.args.empty() ? runProgram(QUILLNOTE_BIN, {}, dir.path())
                                   : runProgram("/bin/sh", c.args, dir.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, c.consoleEnd);
    EXPECT_EQ(run.err, fileErrorLine("quillnote", dir, c.file, c.path, c.reason) +
                           "\nAbnormal program termination\n");
    EXPECT_FALSE(dir.exists("QUILLBOX.GBS"));
    if (!std::filesystem::is_directory(dir / "QUILLBOX.BBS")) {
      EXPECT_FALSE(dir.exists("QUILLBOX.BBS"));
      std::erase(before, "QUILLBOX.BBS");
    }
    std::erase(before, "QUILLBOX.GBS");
    EXPECT_EQ(dir.list(), before); // and no temporary file is left behind
  }
}

} // namespace
} // namespace qb::test
