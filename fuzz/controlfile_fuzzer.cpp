// QUILLBOX.CTL through its three readers: the codec over bytes in memory, update's
// reader of the whole file and the notice writer's reader of the header and the area
// records. All three refuse the same files and read the same records from the rest.
#include "board/controlfile.h"
#include "fuzz/support/scratchboard.h"
#include "platform/boardfiles.h"
#include "records/fatal.h"

namespace {

qb::fuzz::ScratchBoard& board() {
  static qb::fuzz::ScratchBoard scratch("controlfile");
  return scratch;
}

template <typename Read> bool refuses(Read&& read) {
  try {
    read();
  } catch (const qb::RunEnd&) {
    return true;
  }
  return false;
}

// Whether the file is as long as its counts say.
bool holdsEveryRecord(const qb::ControlFile& control, size_t size) {
  size_t pairs = control.aliases.size() + control.alerts.size() + control.generals.size();
  size_t needed =
      qb::ControlHeader::kSize +
      qb::areaCount(control.header.areaList).value_or(0) * qb::AreaRecord::kSize +
      control.netmailRules.size() * qb::NetmailRule::kSize + pairs * qb::NamePair::kSize +
      qb::UserIndexHeader::kSize +
      control.userIndex.names.size() * qb::FieldWidth<qb::UserName>::value;
  return needed <= size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  board().put("quillbox.ctl", bytes);
  board().put("MAIL.SYS", qb::fuzz::mailSysBytes(qb::fuzz::kNetmailPath, 250, 12));
  qb::fuzz::InBoard here(board());

  qb::ControlFile decoded;
  auto outcome = qb::decodeControlFile(bytes);
  bool codecRefused = !outcome;
  if (outcome)
    decoded = std::move(*outcome);
  qb::BoardFiles files;
  qb::ControlFile control;
  qb::MailSysRecord mailSys;
  bool fileRefused = refuses([&] { qb::readControlFile(files, control, mailSys); });
  qb::ControlHeader header;
  std::array<qb::AreaRecord, qb::kMaxAreas> areas{};
  bool areasRefused = refuses([&] { qb::readControlAreas(files, header, areas); });
  qb::ControlHeader rulesHeader;
  std::array<qb::AreaRecord, qb::kMaxAreas> rulesAreas{};
  qb::MailRules rules;
  bool rulesRefused =
      refuses([&] { qb::readControlAreas(files, rulesHeader, rulesAreas, rules); });
  qb::fuzz::require(codecRefused == fileRefused && codecRefused == areasRefused &&
                        codecRefused == rulesRefused,
                    "the readers of QUILLBOX.CTL refuse the same files");
  if (codecRefused)
    return 0;

  qb::fuzz::require(control == decoded, "the file reader reads what the codec reads");
  qb::fuzz::require(header == decoded.header,
                    "the notice writer reads the header that the codec reads");
  size_t count = qb::areaCount(header.areaList).value_or(0);
  for (size_t i = 0; i < count; ++i)
    qb::fuzz::require(areas[i] == decoded.areas[i],
                      "the notice writer reads the area records that the codec reads");
  // Counts that run past the end give zero records, as many as they say: writing
  // those back would only make a large file of zeros.
  qb::fuzz::require(rulesHeader == header && rulesAreas == areas,
                    "the notice writer reads the same header and records with the rules");
  if (holdsEveryRecord(decoded, size))
    qb::fuzz::require(rules.aliases == decoded.aliases &&
                          rules.alerts == decoded.alerts &&
                          rules.generals == decoded.generals,
                      "the notice writer reads the rule lists that the codec reads");
  if (holdsEveryRecord(decoded, size))
    qb::fuzz::require(qb::decodeControlFile(qb::encodeControlFile(decoded)) == decoded,
                      "a table reads back from what its writer makes of it");
  return 0;
}
