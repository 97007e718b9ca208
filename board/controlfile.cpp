#include "board/controlfile.h"

#include <algorithm>

#include "board/createdfiles.h"
#include "board/diagnostics.h"
#include "board/filesource.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "records/crc32.h"
#include "records/fatal.h"

namespace qb {
namespace {

constexpr std::string_view kControlBoardName = "QUILLBOX.CTL";

// The area list must end within its 200 slots; what the file then holds is no
// QUILLBOX.CTL of ours.
[[noreturn]] void endWithoutAreaListEnd(const File& file) {
  fatal("QUILLBOX.CTL holds no end to its area list.  Abort!\n\n",
        namedFile(kControlBoardName, file.hostPath()) + ": no end to its area list");
}

void checkAreaListEnd(const File& file, const ControlHeader& header) {
  if (!areaCount(header.areaList))
    endWithoutAreaListEnd(file);
}

// The programs' words for a QUILLBOX.CTL that does not decode: no end to its area
// list, or no room for one of its lists.
[[noreturn]] void endUndecoded(const File& file, const DecodeFailure& failure) {
  if (failure.error != DecodeError::noRoom)
    endWithoutAreaListEnd(file);
  switch (failure.part) {
  case kControlNetmailRules:
    fatal("Memory allocation error 201. Abort!\n");
  case kControlAliases:
    fatal("Memory allocation error 202. Abort!\n");
  case kControlAlerts:
    fatal("Memory allocation error 2021. Abort!\n");
  case kControlGenerals:
    fatal("Memory allocation error 203. Abort!\n");
  default:
    fatal("Memory allocation error 10. Abort!\n");
  }
}

} // namespace

uint32_t writeControlFile(Console& console, BoardFiles& files, const ControlFile& control,
                          StateFiles& pending) {
  write(console, "\nWriting QUILLBOX.CTL....  ");
  std::string path = pathForCreate(files, boardFileName(files, "QUILLBOX.CTL"));
  auto replacement = Replacement::begin(path);
  // A block at a time: the user index of a large board is not held a second time, nor
  // encoded again for its digest.
  uint32_t digest = 0;
  Status written = replacement ? Status{} : replacement.error();
  if (written) {
    // The encoder stops at the first block that cannot be written: `written` tells why.
    bool whole = encodeControlFile(control, [&](std::span<const uint8_t> block) {
      digest = crc32(block, digest);
      written = replacement->write(block);
      return written.ok();
    });
    if (whole)
      written = replacement->finish();
  }
  if (!written)
    fatal("\nCould not write QUILLBOX.CTL.  Abort!\n\n",
          fileProblem(kControlBoardName, written.error().path, written.error()));
  pending.push_back({std::string(kControlBoardName), path, std::move(*replacement)});
  return digest;
}

void readControlFile(BoardFiles& files, ControlFile& control, MailSysRecord& mailSys) {
  readWholeControlFile(files, control);
  File mail = openForReading(files, "MAIL.SYS", "Could not find MAIL.SYS.  Abort!\n\n");
  mailSys = readMailSys(mail);
}

void readWholeControlFile(BoardFiles& files, ControlFile& control) {
  File file = openForReading(files, kControlBoardName,
                             "Could not find QUILLBOX.CTL.  Abort!\n\n");
  Bytes bytes = readAll(file, kControlBoardName);
  checkAreaListEnd(file, decodeControlHeader(std::span(bytes).first(
                             std::min(bytes.size(), ControlHeader::kSize))));
  auto decoded = decodeControlFile(bytes);
  if (!decoded)
    endUndecoded(file, decoded.error());
  control = std::move(*decoded);
}

MailSysRecord readMailSys(File& mail) {
  RecordBytes<MailSysRecord> record{};
  size_t got = readOrEnd(mail, "MAIL.SYS", record);
  return decodeMailSysRecord(std::span(record).first(got));
}

namespace {

void readAreas(File& file, FileSource& source, ControlHeader& header,
               std::array<AreaRecord, kMaxAreas>& areas) {
  RecordBytes<ControlHeader> head{};
  header = decodeControlHeader(std::span(head).first(source.read(head)));
  checkAreaListEnd(file, header);
  auto count = areaCount(header.areaList);
  std::array<uint8_t, AreaRecord::kSize * kMaxAreas> records{};
  size_t got = source.read(std::span(records).first(AreaRecord::kSize * *count));
  RecordReader reader{std::span(records).first(got)};
  for (size_t i = 0; i < *count; ++i)
    areas[i] = decodeAreaRecord(reader.next(AreaRecord::kSize));
}

// The next `count` name pairs; a file that ends early gives the whole pairs it holds.
std::vector<NamePair> readNamePairs(FileSource& source, size_t count) {
  Bytes bytes(count * NamePair::kSize);
  size_t got = source.read(bytes);
  std::vector<NamePair> pairs;
  pairs.reserve(got / NamePair::kSize);
  for (size_t at = 0; at + NamePair::kSize <= got; at += NamePair::kSize)
    pairs.push_back(decodeNamePair(std::span(bytes).subspan(at, NamePair::kSize)));
  return pairs;
}

} // namespace

void readControlAreas(BoardFiles& files, ControlHeader& header,
                      std::array<AreaRecord, kMaxAreas>& areas) {
  File file = openForReading(files, kControlBoardName,
                             "Could not find QUILLBOX.CTL.  Abort!\n\n");
  FileSource source(file, kControlBoardName);
  readAreas(file, source, header, areas);
}

void readControlAreas(BoardFiles& files, ControlHeader& header,
                      std::array<AreaRecord, kMaxAreas>& areas, MailRules& rules) {
  File file = openForReading(files, kControlBoardName,
                             "Could not find QUILLBOX.CTL.  Abort!\n\n");
  // The lists follow the area records in one stretch; the rules of forwarding are no
  // reason to list a message, and the user index behind the lists is not read.
  // One read holds the header, the records and, on most boards, the lists.
  FileSource source(file, kControlBoardName, size_t{16} * 1024);
  readAreas(file, source, header, areas);
  source.skip(size_t{header.netmailRuleCount} * NetmailRule::kSize);
  rules.aliases = readNamePairs(source, header.aliasCount);
  rules.alerts = readNamePairs(source, header.alertCount);
  rules.generals = readNamePairs(source, header.generalCount);
}

} // namespace qb
