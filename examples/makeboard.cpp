// makeboard: writes the sample board into a directory, from the readable tables and
// texts that stand beside this file (areas.txt, users.txt, messages.txt, board/).
//
//   makeboard TARGET [EXAMPLES]               the whole board, as the sysop has it
//   makeboard --after-call TARGET [EXAMPLES]  what the board does during the demo
//                                             caller's logon (aftercall.txt)
//
// TARGET is made when it is missing; files of the same names in it are replaced.
// EXAMPLES defaults to the examples directory of the source tree it was built from.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "records/boardrecords.h"
#include "records/bytes.h"

#ifndef QB_EXAMPLES_DIR
#define QB_EXAMPLES_DIR "."
#endif

namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::string>;

struct BoardError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct AreaSpec {
  int number = 0;
  uint16_t areaType = 0;
  std::string directoryText;  // the board's own spelling, in SYSTEMnn.BBS
  std::string diskDirectory;  // where its files lie, relative to the board
  std::string definitionFile; // SYSTEMnn.BBS as spelt on disk
  std::string titleFile;      // DIR.BBS as spelt on disk
  std::string extension;      // ".msg" or ".MSG"
  std::string title;
};

struct MailSysSpec {
  qb::MailSysRecord record;
  std::string fileName;
};

struct MessageSpec {
  int area = 0;
  long number = 0;
  qb::MessageHeader header;
  std::string text;
};

struct Board {
  MailSysSpec mailSys;
  std::vector<AreaSpec> areas;
};

std::string trimmed(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos)
    return {};
  size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw BoardError("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out)
    throw BoardError("cannot write " + path.string());
}

void writeFile(const fs::path& path, std::span<const uint8_t> bytes) {
  writeFile(path,
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The rows of a table: lines cut at "|", comments ("%") and empty lines left out.
std::vector<Fields> readTable(const fs::path& path) {
  std::vector<Fields> rows;
  std::istringstream lines(readFile(path));
  std::string line;
  while (std::getline(lines, line)) {
    std::string content = trimmed(line);
    if (content.empty() || content.front() == '%')
      continue;
    Fields fields;
    size_t start = 0;
    for (;;) {
      size_t bar = content.find('|', start);
      fields.push_back(trimmed(std::string_view(content).substr(start, bar - start)));
      if (bar == std::string::npos)
        break;
      start = bar + 1;
    }
    rows.push_back(std::move(fields));
  }
  return rows;
}

void expectFields(const Fields& row, size_t count, std::string_view table) {
  if (row.size() != count)
    throw BoardError(std::string(table) + ": a row of " + std::to_string(row.size()) +
                     " fields where " + std::to_string(count) +
                     " belong: " + row.front());
}

long numberOf(const std::string& field) {
  try {
    size_t used = 0;
    long value = std::stol(field, &used);
    if (used == field.size())
      return value;
  } catch (const std::exception&) {
  }
  throw BoardError("not a number: " + field);
}

// "250/12" -> net 250, node 12.
std::pair<int16_t, int16_t> netNodeOf(const std::string& field) {
  size_t slash = field.find('/');
  if (slash == std::string::npos)
    throw BoardError("not a net/node: " + field);
  return {static_cast<int16_t>(numberOf(field.substr(0, slash))),
          static_cast<int16_t>(numberOf(field.substr(slash + 1)))};
}

uint16_t areaTypeOf(const std::string& kind) {
  if (kind == "local")
    return 0;
  if (kind == "matrix")
    return qb::kAreaMatrix;
  if (kind == "echo")
    return qb::kAreaEcho;
  throw BoardError("unknown area kind: " + kind);
}

// The letters of the attributes column of messages.txt.
constexpr std::pair<char, uint16_t> kAttributeLetters[] = {
    {'P', qb::kAttrPrivate}, {'C', qb::kAttrCrash},    {'R', qb::kAttrReceived},
    {'S', qb::kAttrSent},    {'K', qb::kAttrKillSent}, {'L', 0x0100},
};

uint16_t attributeOf(const std::string& letters) {
  if (letters == "-")
    return 0;
  uint16_t attribute = 0;
  for (char letter : letters) {
    auto known =
        std::find_if(std::begin(kAttributeLetters), std::end(kAttributeLetters),
                     [letter](const auto& entry) { return entry.first == letter; });
    if (known == std::end(kAttributeLetters))
      throw BoardError(std::string("unknown attribute letter: ") + letter);
    attribute |= known->second;
  }
  return attribute;
}

// A message text as the board stores it: "\n" of the table ends a line with CR, and a
// NUL closes the text.
std::string storedText(const std::string& tableText) {
  std::string text;
  for (size_t i = 0; i < tableText.size(); ++i) {
    if (tableText.compare(i, 2, "\\n") == 0) {
      text += '\r';
      ++i;
      continue;
    }
    text += tableText[i];
  }
  text += '\r';
  text += '\0';
  return text;
}

MessageSpec messageOf(const Fields& row, size_t at) {
  MessageSpec message;
  message.area = static_cast<int>(numberOf(row[at]));
  message.number = numberOf(row[at + 1]);
  qb::MessageHeader& h = message.header;
  h.fromName.set(row[at + 2]);
  h.toName.set(row[at + 3]);
  h.subject.set(row[at + 4]);
  h.attribute = attributeOf(row[at + 5]);
  h.dateText.set(row[at + 6]);
  const std::string& route = row[at + 7];
  if (route != "-") {
    size_t arrow = route.find('>');
    if (arrow == std::string::npos)
      throw BoardError("not a route: " + route);
    auto [origNet, origNode] = netNodeOf(route.substr(0, arrow));
    auto [destNet, destNode] = netNodeOf(route.substr(arrow + 1));
    h.origNet = origNet;
    h.origNode = origNode;
    h.destNet = destNet;
    h.destNode = destNode;
  }
  message.text = storedText(row[at + 8]);
  return message;
}

Board readBoard(const fs::path& examples) {
  Board board;
  bool haveMailSys = false;
  for (const Fields& row : readTable(examples / "areas.txt")) {
    if (row.front() == "mailsys") {
      expectFields(row, 4, "areas.txt");
      auto [net, node] = netNodeOf(row[1]);
      board.mailSys.record.ownNet = net;
      board.mailSys.record.ownNode = node;
      board.mailSys.record.netmailPath = row[2];
      board.mailSys.fileName = row[3];
      haveMailSys = true;
      continue;
    }
    if (row.front() != "area")
      throw BoardError("areas.txt: unknown row " + row.front());
    expectFields(row, 9, "areas.txt");
    AreaSpec area;
    area.number = static_cast<int>(numberOf(row[1]));
    area.areaType = areaTypeOf(row[2]);
    area.directoryText = row[3];
    area.diskDirectory = row[4];
    area.definitionFile = row[5];
    area.titleFile = row[6];
    area.extension = row[7];
    area.title = row[8];
    board.areas.push_back(area);
  }
  if (!haveMailSys)
    throw BoardError("areas.txt names no mailsys");
  return board;
}

const AreaSpec& areaNumbered(const Board& board, int number) {
  for (const AreaSpec& area : board.areas)
    if (area.number == number)
      return area;
  throw BoardError("no area " + std::to_string(number) + " in areas.txt");
}

fs::path messagePath(const fs::path& target, const AreaSpec& area, long number) {
  return target / area.diskDirectory / (std::to_string(number) + area.extension);
}

void writeStoredMessage(const fs::path& target, const Board& board,
                        const MessageSpec& message) {
  const AreaSpec& area = areaNumbered(board, message.area);
  auto header = qb::encodeMessageHeader(message.header);
  std::string bytes(header.begin(), header.end());
  bytes += message.text;
  writeFile(messagePath(target, area, message.number), bytes);
}

// A directory below the board, made through the drive link when it lies on a DOS
// drive: drive_c is a link to dos_c/, as a DOS emulator's drive directory would be.
void makeAreaDirectory(const fs::path& target, const std::string& diskDirectory) {
  if (diskDirectory.starts_with("drive_") && diskDirectory.size() > 7 &&
      diskDirectory[7] == '/') {
    std::string link = diskDirectory.substr(0, 7);
    std::string drive = "dos_" + link.substr(6);
    fs::create_directories(target / drive);
    if (!fs::is_symlink(target / link))
      fs::create_directory_symlink(drive, target / link);
  }
  fs::create_directories(target / diskDirectory);
}

// The board keeps its texts with DOS line ends.
std::string dosText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n' && (out.empty() || out.back() != '\r'))
      out += '\r';
    out += c;
  }
  return out;
}

// Colour texts are kept readable in the source: "\e" stands for the escape byte.
std::string withEscapes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "\\e") {
      out += '\x1b';
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

void copyBoardTexts(const fs::path& examples, const fs::path& target) {
  for (const auto& entry : fs::directory_iterator(examples / "board")) {
    std::string name = entry.path().filename().string();
    std::string text = readFile(entry.path());
    if (entry.path().extension() == ".GBS")
      text = withEscapes(text);
    writeFile(target / name, dosText(text));
  }
}

void writeAreas(const fs::path& target, const Board& board) {
  for (const AreaSpec& area : board.areas) {
    makeAreaDirectory(target, area.diskDirectory);
    writeFile(target / area.definitionFile,
              qb::encodeBoardAreaRecord({area.directoryText, area.areaType}));
    writeFile(target / area.diskDirectory / area.titleFile, dosText(area.title + "\n"));
  }
  writeFile(target / board.mailSys.fileName,
            qb::encodeMailSysRecord(board.mailSys.record));
}

void writeUsers(const fs::path& examples, const fs::path& target) {
  std::string records;
  std::istringstream lines(readFile(examples / "users.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    std::string name = trimmed(line);
    if (name.empty() || name.front() == '%')
      continue;
    qb::UserFileRecord user;
    user.userName.set(name);
    auto record = qb::encodeUserFileRecord(user);
    records.append(record.begin(), record.end());
  }
  writeFile(target / "user.bbs", records);
}

void writeMessages(const fs::path& examples, const fs::path& target, const Board& board) {
  for (const Fields& row : readTable(examples / "messages.txt")) {
    expectFields(row, 9, "messages.txt");
    writeStoredMessage(target, board, messageOf(row, 0));
  }
}

void makeBoard(const fs::path& examples, const fs::path& target) {
  Board board = readBoard(examples);
  fs::create_directories(target);
  copyBoardTexts(examples, target);
  writeAreas(target, board);
  writeUsers(examples, target);
  writeMessages(examples, target, board);
}

void markReceived(const fs::path& file) {
  std::string bytes = readFile(file);
  if (bytes.size() < qb::MessageHeader::kSize)
    throw BoardError("not a stored message: " + file.string());
  qb::MessageHeader header = qb::decodeMessageHeader(qb::asBytes(bytes));
  header.attribute |= qb::kAttrReceived;
  auto encoded = qb::encodeMessageHeader(header);
  std::copy(encoded.begin(), encoded.end(), bytes.begin());
  writeFile(file, bytes);
}

void playCall(const fs::path& examples, const fs::path& target) {
  Board board = readBoard(examples);
  for (const Fields& row : readTable(examples / "aftercall.txt")) {
    if (row.front() == "received") {
      expectFields(row, 3, "aftercall.txt");
      const AreaSpec& area = areaNumbered(board, static_cast<int>(numberOf(row[1])));
      markReceived(messagePath(target, area, numberOf(row[2])));
    } else if (row.front() == "message") {
      expectFields(row, 10, "aftercall.txt");
      writeStoredMessage(target, board, messageOf(row, 1));
    } else {
      throw BoardError("aftercall.txt: unknown row " + row.front());
    }
  }
}

int usage() {
  std::fputs("usage: makeboard [--after-call] TARGET [EXAMPLES]\n", stderr);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  bool afterCall = !args.empty() && args.front() == "--after-call";
  if (afterCall)
    args.erase(args.begin());
  if (args.empty() || args.size() > 2)
    return usage();
  fs::path target(args[0]);
  fs::path examples(args.size() == 2 ? args[1] : std::string_view(QB_EXAMPLES_DIR));
  try {
    if (afterCall)
      playCall(examples, target);
    else
      makeBoard(examples, target);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "makeboard: %s\n", failure.what());
    return 1;
  }
  return 0;
}
