// MAIL.SYS through its two readers: compile's, which also finds the netmail area among
// the configured ones, and update's, beside QUILLBOX.CTL. Both read the same record.
#include <memory>

#include "board/controlfile.h"
#include "board/diagnostics.h"
#include "fuzz/support/scratchboard.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "quillbox/areatable.h"
#include "quillbox/state.h"
#include "records/fatal.h"
#include "records/names.h"

namespace {

qb::fuzz::ScratchBoard& board() {
  static qb::fuzz::ScratchBoard scratch("mailsys");
  return scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  // Two areas, either of which the input may name as the netmail directory.
  static const qb::ControlFile twoAreas = qb::fuzz::twoAreaControl(0, 1);
  static const qb::Bytes control = qb::encodeControlFile(twoAreas);
  board().put("MAIL.SYS", bytes);
  board().put("quillbox.ctl", control);
  board().put("SYSTEM.BBS", qb::fuzz::areaDefinitionBytes(qb::fuzz::kLocalPath));
  board().put("SYSTEM1.BBS",
              qb::fuzz::areaDefinitionBytes(qb::fuzz::kNetmailPath, qb::kAreaMatrix));
  qb::fuzz::InBoard here(board());

  qb::Console console = qb::memoryConsole();
  qb::Diagnostics diagnostics = qb::memoryDiagnostics("quillbox");
  auto update = std::make_unique<qb::QuillboxState>(console, diagnostics);
  qb::readControlFile(update->files, update->control, update->mailSys);
  auto compile = std::make_unique<qb::QuillboxState>(console, diagnostics);
  compile->control.header.areaList = twoAreas.header.areaList;
  try {
    qb::loadAreaTable(*compile);
  } catch (const qb::RunEnd&) {
    return 0; // a netmail directory too long for QUILLBOX.CTL
  }
  const qb::MailSysRecord& a = compile->mailSys;
  const qb::MailSysRecord& b = update->mailSys;
  qb::fuzz::require(a.netmailPath == b.netmailPath && a.ownNet == b.ownNet &&
                        a.ownNode == b.ownNode,
                    "compile and update read the same MAIL.SYS");
  const auto& areas = compile->control.areas;
  bool configured = qb::sameName(areas[0].msgPath.text(), a.netmailPath) ||
                    qb::sameName(areas[1].msgPath.text(), a.netmailPath);
  qb::fuzz::require(!configured || qb::sameName(areas[1].msgPath.text(), a.netmailPath),
                    "the netmail area is scanned last");
  return 0;
}
