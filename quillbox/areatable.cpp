#include "quillbox/areatable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <string>

#include "board/areadefinitionfile.h"
#include "board/diagnostics.h"
#include "board/filesource.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "quillbox/state.h"
#include "records/fatal.h"
#include "records/names.h"
#include "records/text.h"

namespace qb {
namespace {

// Records read from the user file per read call; the file is taken record by record.
constexpr size_t kRecordsPerRead = 512;

// The longest directory text an AreaRecord holds with its NUL.
constexpr size_t kMaxDirectoryText = decltype(AreaRecord::msgPath)::capacity;

// The board's name of a file that is opened under a lower-case spelling.
std::string upperCase(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// A directory text cut to fit would name another directory: refuse it instead.
void checkDirectoryText(std::string_view text, const std::string& where) {
  if (text.size() > kMaxDirectoryText)
    fatal(formatText(
        "\nThe message directory in %s is longer than %zu characters.  Abort!\n\n",
        where.c_str(), kMaxDirectoryText));
}

// A directory text with zeros behind it: nothing of an earlier text stays in the file.
void setDirectoryText(FixedText<40>& field, std::string_view text) {
  field = {};
  field.set(text);
}

// The old messages of the first slot and of the growth of the name block.
UserName& appendName(std::vector<UserName>& names) {
  return withStorage(names.empty() ? "Memory allocation error 0.  Abort!\n"
                                   : "Memory allocation error 1.  Abort!\n",
                     [&]() -> UserName& { return names.emplace_back(); });
}

// The counter's step for a name: three backspaces and the number in three digits at
// least. Made by hand, as printf would make it ("%03zu"), since it comes for every
// user of the file.
std::string counterStep(size_t number) {
  std::array<char, 24> digits{};
  auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  auto length = static_cast<size_t>(end - digits.data());
  std::string step = "\b\b\b";
  step.append(length < 3 ? 3 - length : 0, '0');
  step.append(digits.data(), length);
  return step;
}

// Adds the names of the whole records in `block` to the index.
void takeNames(QuillboxState& state, std::span<const uint8_t> block,
               std::string_view path) {
  std::vector<UserName>& names = state.control.userIndex.names;
  for (size_t at = 0; at + UserFileRecord::kSize <= block.size();
       at += UserFileRecord::kSize) {
    if (names.size() >= kMaxListCount)
      fatal(formatText("\nThe user file %.*s holds more than %zu users.  Abort!\n",
                       static_cast<int>(path.size()), path.data(), kMaxListCount));
    UserFileRecord record =
        decodeUserFileRecord(block.subspan(at, UserFileRecord::kSize));
    // Only the name counts: the slot holds its text and zeros behind it. A name
    // without a NUL is read as its first 35 bytes, as every other reader of a name
    // field reads it.
    UserName& slot = appendName(names);
    slot.set(record.userName.text());
    writeProgress(state.console, counterStep(names.size() - 1));
  }
}

// The names in compareNames order, equal ones in the user file's order. Each name is
// folded once: folded and filled with zeros to the slot's width, names order under
// memcmp as compareNames orders them (a name that ends first meets a zero). What is
// sorted is the first eight folded bytes of each name as one number, beside its
// place: small entries whose order mostly one comparison of numbers settles, the rest
// of the folded names looked at only where those bytes are the same.
void sortNames(std::vector<UserName>& names) {
  struct Head {
    uint64_t bytes = 0;
    uint32_t place = 0;
  };
  std::vector<UserName> folded(names.size());
  std::vector<Head> heads(names.size());
  for (uint32_t i = 0; i < folded.size(); ++i) {
    for (size_t k = 0; k < UserName::capacity && names[i].bytes[k] != '\0'; ++k)
      folded[i].bytes[k] = foldLetter(names[i].bytes[k]);
    uint64_t head = 0;
    for (size_t k = 0; k < sizeof head; ++k)
      head = (head << 8) | static_cast<unsigned char>(folded[i].bytes[k]);
    heads[i] = {head, i};
  }
  std::sort(heads.begin(), heads.end(), [&](const Head& a, const Head& b) {
    if (a.bytes != b.bytes)
      return a.bytes < b.bytes;
    int order = std::memcmp(folded[a.place].bytes.data() + sizeof a.bytes,
                            folded[b.place].bytes.data() + sizeof b.bytes,
                            folded[a.place].bytes.size() - sizeof a.bytes);
    return order != 0 ? order < 0 : a.place < b.place;
  });
  folded = {};
  std::vector<uint32_t> order(heads.size());
  for (size_t i = 0; i < heads.size(); ++i)
    order[i] = heads[i].place;
  heads = {};
  // Each cycle of the order moves into place through one spare slot.
  for (uint32_t i = 0; i < order.size(); ++i) {
    if (order[i] == i)
      continue;
    UserName first = names[i];
    uint32_t at = i;
    while (order[at] != i) {
      uint32_t from = order[at];
      names[at] = names[from];
      order[at] = at;
      at = from;
    }
    names[at] = first;
    order[at] = at;
  }
}

void loadAreaRecord(QuillboxState& state, size_t index) {
  int16_t area = state.control.header.areaList[index];
  std::string name = areaDefinitionName(area);
  AreaDefinitionRead found = readAreaDefinition(state.files, area);
  if (found.outcome == AreaDefinitionRead::Outcome::unopened)
    endRun(formatText("\nArea %d does not exist! Check confiuration file.  Abort!\n\n",
                      area),
           1, fileProblem(upperCase(name), found.error.path, found.error));
  if (found.outcome == AreaDefinitionRead::Outcome::unreadable)
    endUnread(upperCase(name), found.error);
  const BoardAreaRecord& definition = found.definition;
  checkDirectoryText(definition.msgPath, name);
  AreaRecord& record = state.control.areas[index];
  setDirectoryText(record.msgPath, definition.msgPath);
  record.areaType = definition.areaType;
  record.lastMsgNumber = 0;
}

void loadMailSys(QuillboxState& state) {
  auto file = openBoardFile(state.files, "mail.sys", OpenMode::read);
  if (!file)
    endRun("\nCould not find MAIL.SYS.  Abort!\n\n", 1,
           fileProblem("MAIL.SYS", hostPathOf(state.files, "MAIL.SYS"), file.error()));
  Bytes bytes(MailSysRecord::kSize, 0);
  readOrEnd(*file, "MAIL.SYS", bytes);
  state.mailSys = decodeMailSysRecord(bytes);
  checkDirectoryText(state.mailSys.netmailPath, "MAIL.SYS");
}

// The scan reaches the netmail area last, so that it finds there the copies that
// forwarding wrote during the same run.
void moveNetmailAreaLast(QuillboxState& state, size_t count) {
  ControlFile& control = state.control;
  const std::string& netmailPath = state.mailSys.netmailPath;
  size_t netmail = count;
  for (size_t i = 0; i < count; ++i)
    if (sameName(control.areas[i].msgPath.text(), netmailPath))
      netmail = i;
  if (netmail == count)
    return;
  size_t last = count - 1;
  AreaRecord& moved = control.areas[netmail];
  AreaRecord& lastRecord = control.areas[last];
  std::swap(control.header.areaList[netmail], control.header.areaList[last]);
  std::swap(moved.areaType, lastRecord.areaType);
  setDirectoryText(moved.msgPath, std::string(lastRecord.msgPath.text()));
  setDirectoryText(lastRecord.msgPath, netmailPath);
}

} // namespace

void buildUserIndex(QuillboxState& state) {
  UserIndex& index = state.control.userIndex;
  index.names.clear();
  write(state.console, "\nCreating the user index :   ");
  std::string_view path = state.control.header.userFilePath.text();
  auto file = openBoardFile(state.files, path, OpenMode::read);
  if (!file)
    fatal(formatText("%.*s not found. Abort!\n", static_cast<int>(path.size()),
                     path.data()),
          fileProblem(path, hostPathOf(state.files, path), file.error()));
  Bytes block(UserFileRecord::kSize * kRecordsPerRead, 0);
  for (;;) {
    size_t got = readOrEnd(*file, path, block);
    takeNames(state, std::span(block).first(got), path);
    if (got < block.size())
      break;
  }
  withStorage("Memory allocation error 1.  Abort!\n", [&] { sortNames(index.names); });
  auto length = file->size();
  if (!length)
    endUnread(path, length.error());
  index.userFileLength = static_cast<int32_t>(*length);
}

void loadAreaTable(QuillboxState& state) {
  size_t count = areaCount(state.control.header.areaList).value_or(0);
  for (size_t i = 0; i < count; ++i)
    loadAreaRecord(state, i);
  loadMailSys(state);
  moveNetmailAreaLast(state, count);
}

} // namespace qb
