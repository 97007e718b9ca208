// qbfloor: the floor of each job, the system calls that no program doing the same job
// on the same board can leave out, made as plainly as possible. The benchmark times
// each program against the floor of its job.
//
//   qbfloor compile    read the configuration, the user file, MAIL.SYS and every
//                      SYSTEMnn.BBS; per area one directory read, then per message one
//                      open, one 190-byte read, one close (a message for the MOVE rule
//                      outside an echo area is read whole, copied into the netmail
//                      directory, synced with the directory, and deleted; a header
//                      that the alias pairs change is written back, and the board's
//                      file system synced once before the state files); write the
//                      two state files
//   qbfloor update     read QUILLBOX.CTL, MAIL.SYS and USERBASE.CTL; per area one
//                      directory read and the last known message, then every newer
//                      one; the caller's messages when QUILLBOX.DAT is there; write the
//                      two state files when anything was new or a caller was named
//   qbfloor quillnote  read the QUILLBOX.CTL header, area records and rule lists, walk
//                      USERBASE.CTL to the caller, open one DIR.BBS per listed area,
//                      open each listed message and read its 190-byte header, write
//                      the two notices
//
// It runs in the board's directory and knows the board's spelling of every name (the
// benchmark made them), so it never matches a name without regard to case. Its state
// files and notices get names of their own, so that the board keeps the programs'.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/boardshape.h"
#include "records/areadefinition.h"
#include "records/boardrecords.h"
#include "records/controlcodec.h"
#include "records/logonrecord.h"
#include "records/names.h"
#include "records/userbasecodec.h"

namespace {

using namespace qb::bench;

struct FloorError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void failed(const std::string& what) {
  throw FloorError(what + ": " + std::strerror(errno));
}

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0)
      ::close(fd);
  }
};

// QUILLBOX.CTL as the board spells it: upper case beside the board's upper-case files,
// lower case on a board whose file an older program made.
const char* controlFileName() {
  return ::access("QUILLBOX.CTL", F_OK) == 0 ? "QUILLBOX.CTL" : "quillbox.ctl";
}

std::string readWhole(const std::string& path) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0)
    failed("open " + path);
  struct stat st {};
  if (fstat(file.fd, &st) != 0)
    failed("fstat " + path);
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  if (::read(file.fd, bytes.data(), bytes.size()) != st.st_size)
    failed("read " + path);
  return bytes;
}

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Written beside the target, synced, renamed over it, the directory synced: what every
// file that the system replaces whole costs.
void replaceFile(const std::string& path, std::string_view bytes) {
  std::string temp = path + ".tmp";
  Fd file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (file.fd < 0)
    failed("create " + temp);
  if (::write(file.fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    failed("write " + temp);
  if (fsync(file.fd) != 0)
    failed("fsync " + temp);
  if (std::rename(temp.c_str(), path.c_str()) != 0)
    failed("rename " + temp);
  Fd dir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0 || fsync(dir.fd) != 0)
    failed("fsync .");
}

bool isMessageName(std::string_view name) {
  if (name.size() < 5)
    return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 'm' && (ext[2] | 0x20) == 's' &&
         (ext[3] | 0x20) == 'g';
}

struct Listed {
  uint16_t number;
  std::string name;
};

uint16_t numberOf(std::string_view name) {
  uint16_t number = 0;
  for (char c : name) {
    if (c < '0' || c > '9')
      break;
    number = static_cast<uint16_t>(number * 10 + (c - '0'));
  }
  return number;
}

// One directory read: the message files it holds, in the order of their numbers, as
// the programs take them (headers changed in that order are written back in the order
// the files lie on the disk).
std::vector<Listed> listMessages(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d)
    failed("opendir " + dir);
  std::vector<Listed> found;
  while (dirent* entry = readdir(d))
    if (entry->d_type == DT_REG && isMessageName(entry->d_name))
      found.push_back({numberOf(entry->d_name), entry->d_name});
  closedir(d);
  std::sort(found.begin(), found.end(),
            [](const Listed& a, const Listed& b) { return a.number < b.number; });
  return found;
}

// One open, one read of the header (or of the whole file), one close; with `switched`,
// a header addressed to the switched alias is written back with the sysop's name (one
// write) and counted.
qb::MessageHeader readMessage(const std::string& path, std::string* whole = nullptr,
                              size_t* switched = nullptr) {
  Fd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (file.fd < 0)
    failed("open " + path);
  std::array<uint8_t, 4096> buffer{};
  size_t want = whole ? buffer.size() : qb::MessageHeader::kSize;
  ssize_t got = ::read(file.fd, buffer.data(), want);
  if (got < 0)
    failed("read " + path);
  if (whole)
    whole->assign(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got));
  qb::MessageHeader header =
      qb::decodeMessageHeader(std::span(buffer).first(static_cast<size_t>(got)));
  if (switched && header.toName.text() == kAliasedName) {
    header.toName.set(kSysop);
    auto bytes = qb::encodeMessageHeader(header);
    if (::pwrite(file.fd, bytes.data(), bytes.size(), 0) !=
        static_cast<ssize_t>(bytes.size()))
      failed("pwrite " + path);
    ++*switched;
  }
  return header;
}

std::string hostDirectory(std::string_view boardText) {
  std::string dir(boardText);
  std::replace(dir.begin(), dir.end(), '\\', '/');
  return dir;
}

// The text of a configuration line's value, up to its line end.
std::string configValue(const std::string& config, std::string_view keyword) {
  size_t at = config.find(std::string(keyword) + " ");
  if (at == std::string::npos)
    throw FloorError("QUILLBOX.CNF has no " + std::string(keyword));
  at += keyword.size() + 1;
  size_t end = config.find('\r', at);
  return config.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::vector<int> areaNumbers(const std::string& list) {
  std::vector<int> areas;
  for (size_t at = 0; at < list.size();) {
    areas.push_back(std::atoi(list.c_str() + at));
    size_t comma = list.find(',', at);
    at = comma == std::string::npos ? list.size() : comma + 1;
  }
  return areas;
}

// A state file of the size the real one has: its bytes do not matter, writing them does.
void writeStateFiles(size_t controlSize, size_t baseSize) {
  replaceFile("FLOOR.CTL", std::string(controlSize, 'c'));
  replaceFile("FLOOR.USR", std::string(baseSize, 'u'));
}

// The copy that a MOVE rule writes: whole on the disk before the source goes.
void moveMessage(const std::string& source, const std::string& netmailDir,
                 uint16_t number) {
  std::string bytes;
  readMessage(source, &bytes);
  bytes += "----\r\n * Forwarded on 250/12\r\n";
  std::string copy = netmailDir + std::to_string(number) + ".msg";
  Fd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (out.fd < 0)
    failed("create " + copy);
  if (::write(out.fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      fsync(out.fd) != 0)
    failed("write " + copy);
  // The copy's name is on the disk too before the source goes.
  Fd dir(::open(netmailDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0 || fsync(dir.fd) != 0)
    failed("fsync " + netmailDir);
  if (::unlink(source.c_str()) != 0)
    failed("unlink " + source);
}

uint16_t highestOf(const std::vector<Listed>& listed) {
  uint16_t high = 0;
  for (const Listed& l : listed)
    high = std::max(high, l.number);
  return high;
}

void floorCompile() {
  std::string config = readWhole("QUILLBOX.CNF");
  std::vector<int> areas = areaNumbers(configValue(config, "areas"));
  size_t users =
      readWhole(configValue(config, "users")).size() / qb::UserFileRecord::kSize;
  qb::MailSysRecord mailSys = qb::decodeMailSysRecord(bytesOf(readWhole("MAIL.SYS")));
  std::string netmailDir = hostDirectory(mailSys.netmailPath);
  // Each directory, and whether its messages are forwarded: echomail never is.
  std::vector<std::pair<std::string, bool>> dirs;
  for (int area : areas) {
    auto record =
        qb::decodeBoardAreaRecord(bytesOf(readWhole(qb::areaDefinitionName(area))));
    std::string dir = hostDirectory(record.msgPath);
    // The netmail area comes last, after the copies that forwarding wrote into it.
    if (dir == netmailDir)
      continue;
    dirs.emplace_back(dir, (record.areaType & qb::kAreaEcho) == 0);
  }
  if (dirs.size() < areas.size())
    dirs.emplace_back(netmailDir, false);
  uint16_t netmailHigh = highestOf(listMessages(netmailDir));
  size_t messages = 0;
  size_t switched = 0;
  for (const auto& [dir, forwarded] : dirs) {
    for (const Listed& listed : listMessages(dir)) {
      std::string path = dir + listed.name;
      qb::MessageHeader header = readMessage(path, nullptr, &switched);
      ++messages;
      if (forwarded && header.toName.text() == kMovedName)
        moveMessage(path, netmailDir, ++netmailHigh);
    }
  }
  // What the state files record as scanned is on the disk before them.
  if (switched > 0) {
    Fd board(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (board.fd < 0 || syncfs(board.fd) != 0)
      failed("syncfs .");
  }
  writeStateFiles(qb::ControlHeader::kSize + qb::AreaRecord::kSize * areas.size() +
                      qb::UserIndex::kHeaderSize + 36 * users,
                  qb::UserBaseHeader::kSize + qb::MailEntry::kSize * messages +
                      qb::UserMailRecord::kSize * std::min(users, messages));
}

// The caller's entries in the bytes of USERBASE.CTL.
std::vector<qb::MailEntry> callerEntries(std::span<const uint8_t> base,
                                         std::string_view caller) {
  qb::UserBaseHeader header =
      qb::decodeUserBaseHeader(base.first(qb::UserBaseHeader::kSize));
  size_t at = qb::UserBaseHeader::kSize + qb::MailEntry::kSize * header.generalCount;
  for (size_t i = 0; i < header.userCount; ++i) {
    qb::UserMailRecord record =
        qb::decodeUserMailRecord(base.subspan(at, qb::UserMailRecord::kSize));
    at += qb::UserMailRecord::kSize;
    if (qb::sameName(record.name.text(), caller)) {
      std::vector<qb::MailEntry> entries;
      for (size_t k = 0; k < record.entryCount; ++k)
        entries.push_back(qb::decodeMailEntry(
            base.subspan(at + k * qb::MailEntry::kSize, qb::MailEntry::kSize)));
      return entries;
    }
    at += qb::MailEntry::kSize * record.entryCount;
  }
  return {};
}

void floorUpdate() {
  std::string control = readWhole(controlFileName());
  readWhole("MAIL.SYS");
  std::string base = readWhole("USERBASE.CTL");
  qb::ControlHeader header = qb::decodeControlHeader(bytesOf(control));
  size_t areas = qb::areaCount(header.areaList).value_or(0);
  size_t examined = 0;
  std::vector<std::string> dirs;
  for (size_t i = 0; i < areas; ++i) {
    qb::AreaRecord record = qb::decodeAreaRecord(bytesOf(control).subspan(
        qb::ControlHeader::kSize + i * qb::AreaRecord::kSize, qb::AreaRecord::kSize));
    std::string dir = hostDirectory(record.msgPath.text());
    dirs.push_back(dir);
    for (const Listed& listed : listMessages(dir)) {
      if (listed.number < record.lastMsgNumber)
        continue;
      readMessage(dir + listed.name);
      if (listed.number > record.lastMsgNumber)
        ++examined;
    }
  }
  bool caller = ::access("QUILLBOX.DAT", F_OK) == 0;
  if (caller) {
    std::string logon = readWhole("QUILLBOX.DAT");
    for (const qb::MailEntry& entry :
         callerEntries(bytesOf(base), qb::callerNameOf(logon))) {
      auto position =
          std::find(header.areaList.begin(), header.areaList.end(), entry.area);
      size_t index = static_cast<size_t>(position - header.areaList.begin());
      readMessage(dirs.at(index) + std::to_string(entry.number) +
                  std::string(messageExtension(entry.area)));
    }
  }
  if (examined == 0 && !caller)
    return;
  writeStateFiles(control.size(), base.size() + qb::MailEntry::kSize * examined);
  if (caller && ::unlink("QUILLBOX.DAT") != 0)
    failed("unlink QUILLBOX.DAT");
}

// Reads USERBASE.CTL front to back in large blocks, as far as the caller's record.
struct BlockReader {
  int fd;
  std::vector<uint8_t> block = std::vector<uint8_t>(size_t{64} * 1024);
  size_t at = 0;
  size_t end = 0;

  void take(size_t bytes, uint8_t* out) {
    while (bytes > 0) {
      if (at == end) {
        ssize_t got = ::read(fd, block.data(), block.size());
        if (got <= 0)
          throw FloorError("USERBASE.CTL ends early");
        at = 0;
        end = static_cast<size_t>(got);
      }
      size_t n = std::min(bytes, end - at);
      if (out) {
        std::memcpy(out, block.data() + at, n);
        out += n;
      }
      at += n;
      bytes -= n;
    }
  }
  void skip(size_t bytes) {
    if (bytes <= end - at) {
      at += bytes;
      return;
    }
    if (lseek(fd, static_cast<off_t>(bytes - (end - at)), SEEK_CUR) < 0)
      failed("lseek USERBASE.CTL");
    at = end = 0;
  }
  std::vector<qb::MailEntry> entries(size_t count) {
    std::vector<uint8_t> bytes(count * qb::MailEntry::kSize);
    take(bytes.size(), bytes.data());
    std::vector<qb::MailEntry> out;
    for (size_t k = 0; k < count; ++k)
      out.push_back(qb::decodeMailEntry(
          std::span(bytes).subspan(k * qb::MailEntry::kSize, qb::MailEntry::kSize)));
    return out;
  }
};

std::string noticeOf(const std::vector<qb::MailEntry>& mail, const std::string& titles) {
  std::string text = titles;
  for (const qb::MailEntry& entry : mail) {
    text += ' ';
    text += std::to_string(entry.area);
    text += ':';
    text += std::to_string(entry.number);
    text += "\r\n";
  }
  return text;
}

void floorQuillnote() {
  Fd control(::open(controlFileName(), O_RDONLY | O_CLOEXEC));
  if (control.fd < 0)
    failed("open QUILLBOX.CTL");
  std::vector<uint8_t> head(qb::ControlHeader::kSize);
  if (::read(control.fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()))
    failed("read QUILLBOX.CTL");
  qb::ControlHeader header = qb::decodeControlHeader(head);
  size_t areas = qb::areaCount(header.areaList).value_or(0);
  // The area records and, behind them, the rule lists that tell whose mail a message
  // is, in one read.
  size_t rules = size_t{header.netmailRuleCount} * qb::NetmailRule::kSize +
                 (size_t{header.aliasCount} + header.alertCount + header.generalCount) *
                     qb::NamePair::kSize;
  std::vector<uint8_t> records(qb::AreaRecord::kSize * areas + rules);
  if (::read(control.fd, records.data(), records.size()) !=
      static_cast<ssize_t>(records.size()))
    failed("read QUILLBOX.CTL");
  std::string caller = qb::callerNameOf(readWhole("QUILLBOX.DAT"));

  Fd baseFile(::open("USERBASE.CTL", O_RDONLY | O_CLOEXEC));
  if (baseFile.fd < 0)
    failed("open USERBASE.CTL");
  BlockReader reader{baseFile.fd};
  std::array<uint8_t, qb::UserBaseHeader::kSize> baseHead{};
  reader.take(baseHead.size(), baseHead.data());
  qb::UserBaseHeader baseHeader = qb::decodeUserBaseHeader(baseHead);
  std::vector<qb::MailEntry> mail = reader.entries(baseHeader.generalCount);
  for (size_t i = 0; i < baseHeader.userCount; ++i) {
    std::array<uint8_t, qb::UserMailRecord::kSize> bytes{};
    reader.take(bytes.size(), bytes.data());
    qb::UserMailRecord record = qb::decodeUserMailRecord(bytes);
    if (qb::sameName(record.name.text(), caller)) {
      std::vector<qb::MailEntry> own = reader.entries(record.entryCount);
      mail.insert(mail.begin(), own.begin(), own.end());
      break;
    }
    reader.skip(qb::MailEntry::kSize * record.entryCount);
  }

  std::array<bool, 100> listed{};
  for (const qb::MailEntry& entry : mail)
    if (entry.area >= 0 && entry.area < 100)
      listed[static_cast<size_t>(entry.area)] = true;
  std::string titles;
  for (size_t i = 0; i < areas; ++i) {
    int16_t area = header.areaList[i];
    if (area < 0 || area >= 100 || !listed[static_cast<size_t>(area)])
      continue;
    qb::AreaRecord record = qb::decodeAreaRecord(
        std::span(records).subspan(i * qb::AreaRecord::kSize, qb::AreaRecord::kSize));
    std::string path = hostDirectory(record.msgPath.text()) + std::string(kTitleFile);
    Fd title(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (title.fd < 0)
      failed("open " + path);
    std::array<char, 80> line{};
    ssize_t got = ::read(title.fd, line.data(), line.size());
    if (got < 0)
      failed("read " + path);
    titles.append(line.data(), static_cast<size_t>(got));
  }
  // Each listed message's header, which tells whether it is still the mail it was
  // listed for: one open and one read of 190 bytes.
  for (const qb::MailEntry& entry : mail) {
    auto position = qb::areaPosition(header.areaList, entry.area);
    if (entry.number == 0 || entry.area < 0 || entry.area >= 100 || !position)
      continue;
    qb::AreaRecord record = qb::decodeAreaRecord(std::span(records).subspan(
        *position * qb::AreaRecord::kSize, qb::AreaRecord::kSize));
    std::string path = hostDirectory(record.msgPath.text()) +
                       std::to_string(entry.number) +
                       std::string(messageExtension(entry.area));
    Fd message(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (message.fd < 0)
      failed("open " + path);
    std::array<uint8_t, 190> head{};
    if (::read(message.fd, head.data(), head.size()) < 0)
      failed("read " + path);
  }
  std::string plain = readWhole("MAILHEAD.BBS") + noticeOf(mail, titles);
  std::string colour = readWhole("MAILHEAD.GBS") + noticeOf(mail, titles);
  replaceFile("FLOOR.BBS", plain);
  replaceFile("FLOOR.GBS", colour);
}

int usage() {
  std::fputs("usage: qbfloor compile|update|quillnote\n", stderr);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2)
    return usage();
  std::string_view job = argv[1];
  try {
    if (job == "compile")
      floorCompile();
    else if (job == "update")
      floorUpdate();
    else if (job == "quillnote")
      floorQuillnote();
    else
      return usage();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qbfloor: %s\n", e.what());
    return 1;
  }
}
