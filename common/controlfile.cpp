#include "common/controlfile.h"

#include "common/createdfiles.h"
#include "common/fatal.h"
#include "common/filesource.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/replacement.h"

namespace qb {
namespace {

constexpr const char* kControlName = "quillbox.ctl";

} // namespace

void writeControlFile(Console& console, BoardFiles& files, const ControlFile& control) {
  write(console, "\nWriting QUILLBOX.CTL....  ");
  Bytes bytes = encodeControlFile(control);
  auto replacement =
      Replacement::begin(pathForCreate(files, boardFileName(files, "QUILLBOX.CTL")));
  if (!replacement || !replacement->write(bytes) || !replacement->commit())
    fatal("\nCould not write QUILLBOX.CTL.  Abort!\n\n");
  noteCreated(files, replacement->targetPath());
  write(console, "We're all done!\n");
}

void readControlFile(BoardFiles& files, ControlFile& control, MailSysRecord& mailSys) {
  readWholeControlFile(files, control);
  auto mail = readMailSys(files);
  if (!mail)
    fatal("Could not find MAIL.SYS.  Abort!\n\n");
  mailSys = *mail;
}

void readWholeControlFile(BoardFiles& files, ControlFile& control) {
  auto file = openBoardFile(files, kControlName, OpenMode::read);
  if (!file)
    fatal("Could not find QUILLBOX.CTL.  Abort!\n\n");
  control = decodeControlFile(readAll(*file, "QUILLBOX.CTL"));
}

std::optional<MailSysRecord> readMailSys(BoardFiles& files) {
  auto mail = openBoardFile(files, "mail.sys", OpenMode::read);
  if (!mail)
    return std::nullopt;
  RecordBytes<MailSysRecord> record{};
  size_t got = mail->read(record);
  endOnReadError(*mail, "MAIL.SYS");
  return decodeMailSysRecord(std::span(record).first(got));
}

void readControlAreas(BoardFiles& files, ControlHeader& header,
                      std::array<AreaRecord, kMaxAreas>& areas) {
  auto file = openBoardFile(files, kControlName, OpenMode::read);
  if (!file)
    fatal("Could not find QUILLBOX.CTL.  Abort!\n\n");
  FileSource source(*file, "QUILLBOX.CTL");
  RecordBytes<ControlHeader> head{};
  header = decodeControlHeader(std::span(head).first(source.read(head)));
  auto count = areaCount(header.areaList);
  if (!count)
    fatal("QUILLBOX.CTL holds no end to its area list.  Abort!\n\n");
  std::array<uint8_t, AreaRecord::kSize * kMaxAreas> records{};
  size_t got = source.read(std::span(records).first(AreaRecord::kSize * *count));
  RecordReader reader{std::span(records).first(got)};
  for (size_t i = 0; i < *count; ++i)
    areas[i] = decodeAreaRecord(reader.next(AreaRecord::kSize));
}

} // namespace qb
