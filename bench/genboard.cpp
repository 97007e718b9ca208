// genboard: writes a synthetic board of any size for the benchmark.
//
//   genboard DIR AREAS MESSAGES USERS   a board of AREAS areas of MESSAGES messages each
//                                       and a user file of USERS names
//   genboard --moved DIR MESSAGES       one area whose MESSAGES messages a MOVE rule
//                                       forwards, and an empty netmail directory; run
//                                       again, it puts the board back as it was
//   genboard --switched DIR MESSAGES    one area whose MESSAGES messages an alias pair
//                                       switches, each header written back; run again,
//                                       it puts the old addressee back
//
// The names are those a DOS board has: upper-case directories and DIR.BBS, N.MSG in
// some areas and n.msg in others. Every rule of the configuration fires: general mail
// and the caller's mail in the first ten areas, alert and alias messages throughout,
// and messages that forwarding moves or keeps (spent by the first compile). Everything
// follows from the sizes alone, so two runs write the same board.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/boardshape.h"
#include "records/boardrecords.h"
#include "records/names.h"

namespace {

namespace fs = std::filesystem;
using namespace qb::bench;

struct GenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void writeFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    throw GenError("cannot create " + path + ": " + std::strerror(errno));
  bool whole =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (::close(fd) != 0 || !whole)
    throw GenError("cannot write " + path);
}

void writeFile(const std::string& path, std::span<const uint8_t> bytes) {
  writeFile(path,
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string dosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

// Distinct names of two words: a first name and a made-up family name of three
// syllables, enough for 65,535 users.
std::vector<std::string> userNames(size_t count) {
  static const char* const firsts[] = {
      "Aaron", "Alice", "Boris", "Carla", "Dmitri",  "Edith",  "Felix", "Greta",
      "Hugo",  "Irene", "Jonas", "Karin", "Lars",    "Maria",  "Nils",  "Olga",
      "Peter", "Quinn", "Rosa",  "Sven",  "Tilda",   "Ulrich", "Vera",  "Walter",
      "Xenia", "Yusuf", "Zora",  "Anton", "Bettina", "Conrad", "Dora",  "Emil"};
  static const char* const syllables[] = {"ber", "dal", "fen", "gor", "hal", "kim",
                                          "lor", "mar", "nor", "pel", "ros", "sta",
                                          "tor", "vin", "wal", "zek"};
  constexpr size_t kFirsts = std::size(firsts);
  std::vector<std::string> names;
  names.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    size_t j = i / kFirsts;
    std::string family = std::string(syllables[j % 16]) + syllables[(j / 16) % 16] +
                         syllables[(j / 256) % 16];
    family[0] = static_cast<char>(family[0] - 'a' + 'A');
    names.push_back(std::string(firsts[i % kFirsts]) + " " + family);
  }
  return names;
}

struct People {
  std::vector<std::string> userFile; // as the board's user file lists them
  std::string caller;                // in the middle of the sorted names
  std::vector<std::string> others;   // everybody else who gets ordinary mail
};

People peopleOf(size_t users) {
  if (users < 3)
    throw GenError("a board needs three users at least");
  People people;
  std::vector<std::string> names = userNames(users - 1);
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end(), qb::NameLess{});
  people.caller = sorted[sorted.size() / 2];
  people.userFile.push_back(std::string(kSysop));
  for (const std::string& name : names) {
    people.userFile.push_back(name);
    if (name != people.caller)
      people.others.push_back(name);
  }
  return people;
}

struct Message {
  qb::MessageHeader header;
  std::string text;
};

Message makeMessage(int area, long number, std::string_view from, std::string_view to,
                    uint16_t attribute) {
  Message m;
  m.header.fromName.set(from);
  m.header.toName.set(to);
  m.header.subject.set("Subject of message " + std::to_string(number));
  m.header.dateText.set("01 Jan 25  12:00:00");
  m.header.attribute = attribute;
  m.text = "Message " + std::to_string(number) + " of area " + std::to_string(area) +
           ".\r" + std::string(1, '\0');
  return m;
}

// Message `number` of an area: who writes it to whom decides which rule fires.
Message messageOf(const People& people, int area, long messages, long number) {
  long global = area * messages + number;
  size_t r = people.others.size();
  const std::string& writer = people.others[static_cast<size_t>(global * 31 + 7) % r];
  uint16_t attribute = 0;
  if (number % 3 == 0)
    attribute |= qb::kAttrPrivate;
  if (number % 10 == 9)
    attribute |= qb::kAttrReceived;
  bool forwardable = area != kNetmailArea;
  if (number == 1 && area < kNoticeAreas)
    return makeMessage(area, number, kSysop, kEverybody, 0);
  if (number == 2 && area < kNoticeAreas)
    return makeMessage(area, number, writer, people.caller, qb::kAttrPrivate);
  if (number % 100 == 3)
    return makeMessage(area, number, writer, kWatchedName, attribute);
  if (number % 100 == 53)
    return makeMessage(area, number, writer, kSysop, attribute);
  if (forwardable && number % 500 == 77)
    return makeMessage(area, number, writer, kMovedName, attribute);
  if (forwardable && number % 500 == 177)
    return makeMessage(area, number, writer, kKeptName, attribute);
  if (number % 50 == 25)
    return makeMessage(area, number, writer, kEverybody, attribute);
  if (number % 37 == 11)
    return makeMessage(area, number, writer, "Guest " + std::to_string(global % 1000),
                       attribute);
  const std::string& reader = people.others[static_cast<size_t>(global * 7919) % r];
  return makeMessage(area, number, writer, reader, attribute);
}

void writeMessage(const fs::path& dir, int area, long number, const Message& m) {
  auto head = qb::encodeMessageHeader(m.header);
  std::string bytes(head.begin(), head.end());
  bytes += m.text;
  writeFile((dir / directoryOnDisk(area) /
             (std::to_string(number) + std::string(messageExtension(area))))
                .string(),
            bytes);
}

uint16_t areaTypeOf(int area, int areas) {
  if (area == kNetmailArea && areas > 1)
    return qb::kAreaMatrix;
  return area % 7 == 5 ? qb::kAreaEcho : 0;
}

std::string configuration(int areas) {
  std::string list = "areas ";
  for (int a = 0; a < areas; ++a) {
    if (a > 0)
      list += ',';
    list += std::to_string(a);
  }
  if (list.size() > 250)
    throw GenError("too many areas for one areas line");
  // The areas line comes last and without a line end: a line end behind a lone first
  // number would be read as a second area, 0.
  return dosLines({
             "users USER.BBS",
             "format 2",
             "rmsgs nodisplay 0",
             "copyright display",
             "link MAINMENU",
             "mail MAILHEAD",
             "nomail NOMAIL",
             "path C:\\OPUS\\",
             "colors 1,32,0,36,1,33,0,33,0,35,0,36,1,37",
             // Two rewrites that give the message back its own addressee: the rule fires
             // in every run and the board stays as it was.
             "alias Sysop,The Sysop",
             "alias The Sysop,Sysop",
             "alert Sysop,Help Desk",
             "general Sysop,All",
             "netmail Mary Jones,250/30,CRASH,MOVE",
             "netmail Bob Wilson,250/44,NORMAL,KEEP",
         }) +
         list;
}

void writeBoardFiles(const fs::path& dir, int areas, const People& people) {
  fs::create_directories(dir / "MSGS" / "NET");
  writeFile((dir / "QUILLBOX.CNF").string(), configuration(areas));
  std::string users;
  for (const std::string& name : people.userFile) {
    qb::UserFileRecord user;
    user.userName.set(name);
    auto record = qb::encodeUserFileRecord(user);
    users.append(record.begin(), record.end());
  }
  writeFile((dir / "USER.BBS").string(), users);
  qb::MailSysRecord mailSys;
  mailSys.ownNet = 250;
  mailSys.ownNode = 12;
  mailSys.netmailPath = directoryText(kNetmailArea);
  writeFile((dir / "MAIL.SYS").string(), qb::encodeMailSysRecord(mailSys));
  writeFile((dir / "MAILHEAD.BBS").string(), dosLines({"You have mail waiting:"}));
  writeFile((dir / "MAILHEAD.GBS").string(),
            dosLines({"\x1b[1;33mYou have mail waiting:\x1b[0m"}));
  writeFile((dir / "NOMAIL.BBS").string(), dosLines({"No mail for you today."}));
  writeFile((dir / "NOMAIL.GBS").string(),
            dosLines({"\x1b[0;36mNo mail for you today.\x1b[0m"}));
  writeFile((dir / kLogonFile).string(), "1 " + people.caller + "\t2400 baud\r\n");
  for (int a = 0; a < areas; ++a) {
    fs::create_directories(dir / directoryOnDisk(a));
    writeFile((dir / qb::areaDefinitionName(a)).string(),
              qb::encodeBoardAreaRecord({directoryText(a), areaTypeOf(a, areas)}));
    writeFile((dir / directoryOnDisk(a) / kTitleFile).string(),
              dosLines({"Area " + std::to_string(a) + " - synthetic message area"}));
  }
}

void writeShape(const fs::path& dir, std::string_view kind, int areas, long messages,
                size_t users) {
  writeFile((dir / kShapeFile).string(), "kind " + std::string(kind) + "\nareas " +
                                             std::to_string(areas) + "\nmessages " +
                                             std::to_string(messages) + "\nusers " +
                                             std::to_string(users) + "\n");
}

void emptyDirectory(const fs::path& dir) {
  if (!fs::exists(dir))
    return;
  for (const auto& entry : fs::directory_iterator(dir))
    fs::remove_all(entry.path());
}

void makeBoard(const fs::path& dir, int areas, long messages, size_t users) {
  if (areas < 1 || areas > 80 || messages < 1 || messages > 65535)
    throw GenError("1 to 80 areas of 1 to 65535 messages");
  People people = peopleOf(users);
  writeBoardFiles(dir, areas, people);
  for (int a = 0; a < areas; ++a)
    for (long n = 1; n <= messages; ++n)
      writeMessage(dir, a, n, messageOf(people, a, messages, n));
  writeShape(dir, "standard", areas, messages, users);
}

// One area (area 0) of messages from others, all to `to`, beside an empty netmail area:
// `kind` names the board in BOARD.SHAPE, `title` is area 0's DIR.BBS.
void makeOneAreaBoard(const fs::path& dir, long messages, std::string_view kind,
                      std::string_view to, const std::string& title) {
  if (messages < 1 || messages > 65535)
    throw GenError("1 to 65535 messages");
  constexpr size_t kUsers = 100;
  People people = peopleOf(kUsers);
  writeBoardFiles(dir, 2, people);
  emptyDirectory(dir / directoryOnDisk(0));
  emptyDirectory(dir / directoryOnDisk(kNetmailArea));
  writeFile((dir / directoryOnDisk(0) / kTitleFile).string(), dosLines({title}));
  writeFile((dir / directoryOnDisk(kNetmailArea) / kTitleFile).string(),
            dosLines({"Netmail"}));
  for (long n = 1; n <= messages; ++n) {
    const std::string& writer =
        people.others[static_cast<size_t>(n) % people.others.size()];
    writeMessage(dir, 0, n, makeMessage(0, n, writer, to, 0));
  }
  writeShape(dir, kind, 2, messages, kUsers);
}

// Every message of area 0 is forwarded and deleted by the first compile.
void makeMovedBoard(const fs::path& dir, long messages) {
  makeOneAreaBoard(dir, messages, "moved", kMovedName, "Area 0 - messages on their way");
}

// Every message of area 0 is addressed to the alias that the second pair switches: each
// compile rewrites every header.
void makeSwitchedBoard(const fs::path& dir, long messages) {
  makeOneAreaBoard(dir, messages, "switched", kAliasedName,
                   "Area 0 - mail for the sysop's alias");
}

long numberArg(const char* text) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!end || *end != '\0' || value < 0)
    throw GenError(std::string("not a number: ") + text);
  return value;
}

int usage() {
  std::fputs("usage: genboard DIR AREAS MESSAGES USERS\n"
             "       genboard --moved DIR MESSAGES\n"
             "       genboard --switched DIR MESSAGES\n",
             stderr);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string_view(argv[1]) == "--moved") {
      makeMovedBoard(argv[2], numberArg(argv[3]));
      return 0;
    }
    if (argc == 4 && std::string_view(argv[1]) == "--switched") {
      makeSwitchedBoard(argv[2], numberArg(argv[3]));
      return 0;
    }
    if (argc != 5)
      return usage();
    makeBoard(argv[1], static_cast<int>(numberArg(argv[2])), numberArg(argv[3]),
              static_cast<size_t>(numberArg(argv[4])));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "genboard: %s\n", e.what());
    return 1;
  }
}
