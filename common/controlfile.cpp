#include "common/controlfile.h"

#include "common/fatal.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/replacement.h"

namespace qb {
namespace {

constexpr const char* kControlName = "quillbox.ctl";

void readPairs(RecordReader& reader, std::vector<NamePair>& pairs, uint16_t count,
               const char* noRoom) {
  withStorage(noRoom, [&] { pairs.resize(count); });
  for (NamePair& pair : pairs)
    pair = decodeNamePair(reader.next(NamePair::kSize));
}

} // namespace

std::optional<size_t> areaCount(const std::array<int16_t, 101>& areaList) {
  for (size_t i = 0; i < areaList.size(); ++i)
    if (areaList[i] == kAreaListEnd)
      return i;
  return std::nullopt;
}

ControlHeader decodeControlHeader(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes, ControlHeader::kSize);
  ControlHeader h;
  for (size_t i = 0; i < h.areaList.size(); ++i)
    h.areaList[i] = readLe16s(b, 2 * i);
  h.netmailRuleCount = readLe16(b, 202);
  h.aliasCount = readLe16(b, 204);
  h.generalCount = readLe16(b, 206);
  h.alertCount = readLe16(b, 208);
  h.linkText.decode(b, 210);
  h.mailText.decode(b, 270);
  h.pathText.decode(b, 330);
  h.nomailText.decode(b, 370);
  h.userFilePath.decode(b, 430);
  h.coloursConfigured = b[490];
  h.showReceived = b[491];
  h.showCopyright = b[492];
  h.noticeFormat = b[493];
  h.receivedNoteValue = b[494];
  for (size_t i = 0; i < h.colourPairs.size(); ++i) {
    h.colourPairs[i].first = readLe16s(b, 496 + 4 * i);
    h.colourPairs[i].second = readLe16s(b, 498 + 4 * i);
  }
  return h;
}

Bytes encodeControlHeader(const ControlHeader& h) {
  Bytes b(ControlHeader::kSize, 0);
  for (size_t i = 0; i < h.areaList.size(); ++i)
    writeLe16(b, 2 * i, static_cast<uint16_t>(h.areaList[i]));
  writeLe16(b, 202, h.netmailRuleCount);
  writeLe16(b, 204, h.aliasCount);
  writeLe16(b, 206, h.generalCount);
  writeLe16(b, 208, h.alertCount);
  h.linkText.encode(b, 210);
  h.mailText.encode(b, 270);
  h.pathText.encode(b, 330);
  h.nomailText.encode(b, 370);
  h.userFilePath.encode(b, 430);
  b[490] = h.coloursConfigured;
  b[491] = h.showReceived;
  b[492] = h.showCopyright;
  b[493] = h.noticeFormat;
  b[494] = h.receivedNoteValue;
  for (size_t i = 0; i < h.colourPairs.size(); ++i) {
    writeLe16(b, 496 + 4 * i, static_cast<uint16_t>(h.colourPairs[i].first));
    writeLe16(b, 498 + 4 * i, static_cast<uint16_t>(h.colourPairs[i].second));
  }
  return b; // 495 and the list locations 524..539 stay zero
}

AreaRecord decodeAreaRecord(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes, AreaRecord::kSize);
  AreaRecord r;
  r.msgPath.decode(b, 1);
  r.lastToName.decode(b, 41);
  r.lastMsgNumber = readLe16(b, 78);
  r.areaType = readLe16(b, 80);
  return r;
}

Bytes encodeAreaRecord(const AreaRecord& r) {
  Bytes b(AreaRecord::kSize, 0);
  r.msgPath.encode(b, 1);
  r.lastToName.encode(b, 41);
  writeLe16(b, 78, r.lastMsgNumber);
  writeLe16(b, 80, r.areaType);
  return b;
}

NetmailRule decodeNetmailRule(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes, NetmailRule::kSize);
  NetmailRule r;
  r.name.decode(b, 0);
  r.crash = b[36];
  r.move = b[37];
  r.net = readLe16s(b, 38);
  r.node = readLe16s(b, 40);
  return r;
}

Bytes encodeNetmailRule(const NetmailRule& r) {
  Bytes b(NetmailRule::kSize, 0);
  r.name.encode(b, 0);
  b[36] = r.crash;
  b[37] = r.move;
  writeLe16(b, 38, static_cast<uint16_t>(r.net));
  writeLe16(b, 40, static_cast<uint16_t>(r.node));
  return b;
}

NamePair decodeNamePair(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes, NamePair::kSize);
  NamePair p;
  p.firstName.decode(b, 0);
  p.secondName.decode(b, 36);
  return p;
}

Bytes encodeNamePair(const NamePair& p) {
  Bytes b(NamePair::kSize, 0);
  p.firstName.encode(b, 0);
  p.secondName.encode(b, 36);
  return b;
}

Bytes encodeControlFile(const ControlFile& control) {
  ControlHeader header = control.header;
  header.netmailRuleCount = static_cast<uint16_t>(control.netmailRules.size());
  header.aliasCount = static_cast<uint16_t>(control.aliases.size());
  header.generalCount = static_cast<uint16_t>(control.generals.size());
  header.alertCount = static_cast<uint16_t>(control.alerts.size());
  Bytes out = encodeControlHeader(header);
  size_t areas = areaCount(header.areaList).value_or(0);
  for (size_t i = 0; i < areas && i < kMaxAreas; ++i)
    append(out, encodeAreaRecord(control.areas[i]));
  for (const NetmailRule& rule : control.netmailRules)
    append(out, encodeNetmailRule(rule));
  for (const auto* list : {&control.aliases, &control.alerts, &control.generals})
    for (const NamePair& pair : *list)
      append(out, encodeNamePair(pair));
  Bytes index(UserIndex::kHeaderSize, 0);
  writeLe16(index, 0, static_cast<uint16_t>(control.userIndex.names.size()));
  writeLe32(index, 2, static_cast<uint32_t>(control.userIndex.userFileLength));
  append(out, index);
  for (const UserName& name : control.userIndex.names) {
    Bytes slot(36, 0);
    name.encode(slot, 0);
    append(out, slot);
  }
  return out;
}

ControlFile decodeControlFile(std::span<const uint8_t> bytes) {
  ControlFile control;
  RecordReader reader{bytes};
  control.header = decodeControlHeader(reader.next(ControlHeader::kSize));
  auto areas = areaCount(control.header.areaList);
  if (!areas)
    fatal("QUILLBOX.CTL holds no end to its area list.  Abort!\n\n");
  for (size_t i = 0; i < *areas; ++i)
    control.areas[i] = decodeAreaRecord(reader.next(AreaRecord::kSize));
  // Each list gets its storage before anything is read into it.
  withStorage("Memory allocation error 201. Abort!\n",
              [&] { control.netmailRules.resize(control.header.netmailRuleCount); });
  for (NetmailRule& rule : control.netmailRules)
    rule = decodeNetmailRule(reader.next(NetmailRule::kSize));
  readPairs(reader, control.aliases, control.header.aliasCount,
            "Memory allocation error 202. Abort!\n");
  readPairs(reader, control.alerts, control.header.alertCount,
            "Memory allocation error 2021. Abort!\n");
  readPairs(reader, control.generals, control.header.generalCount,
            "Memory allocation error 203. Abort!\n");
  Bytes index = paddedTo(reader.next(UserIndex::kHeaderSize), UserIndex::kHeaderSize);
  uint16_t userCount = readLe16(index, 0);
  control.userIndex.userFileLength = static_cast<int32_t>(readLe32(index, 2));
  withStorage("Memory allocation error 10. Abort!\n",
              [&] { control.userIndex.names.resize(userCount); });
  for (UserName& name : control.userIndex.names)
    name.decode(paddedTo(reader.next(36), 36), 0);
  return control;
}

void writeControlFile(Console& console, BoardFiles& files, const ControlFile& control) {
  write(console, "\nWriting QUILLBOX.CTL....  ");
  Bytes bytes = encodeControlFile(control);
  auto replacement = Replacement::begin(pathForCreate(files, kControlName));
  if (!replacement || !replacement->write(bytes) || !replacement->commit())
    fatal("\nCould not write QUILLBOX.CTL.  Abort!\n\n");
  write(console, "We're all done!\n");
}

void readControlFile(BoardFiles& files, ControlFile& control, MailSysRecord& mailSys) {
  auto path = findExisting(files, kControlName);
  auto content = path ? readWholeFile(*path) : std::nullopt;
  if (!content)
    fatal("Could not find QUILLBOX.CTL.  Abort!\n\n");
  control = decodeControlFile(asBytes(*content));
  auto mailPath = findExisting(files, "mail.sys");
  auto mail = mailPath ? readWholeFile(*mailPath) : std::nullopt;
  if (!mail)
    fatal("Could not find MAIL.SYS.  Abort!\n\n");
  mailSys = decodeMailSysRecord(asBytes(*mail));
}

void readControlAreas(BoardFiles& files, ControlHeader& header,
                      std::array<AreaRecord, kMaxAreas>& areas) {
  auto path = findExisting(files, kControlName);
  auto file = path ? File::open(*path, OpenMode::read) : std::nullopt;
  if (!file)
    fatal("Could not find QUILLBOX.CTL.  Abort!\n\n");
  Bytes head(ControlHeader::kSize, 0);
  file->read(head);
  header = decodeControlHeader(head);
  auto count = areaCount(header.areaList);
  if (!count)
    fatal("QUILLBOX.CTL holds no end to its area list.  Abort!\n\n");
  Bytes records(AreaRecord::kSize * *count, 0);
  file->read(records);
  for (size_t i = 0; i < *count; ++i)
    areas[i] = decodeAreaRecord(
        std::span(records).subspan(i * AreaRecord::kSize, AreaRecord::kSize));
}

} // namespace qb
