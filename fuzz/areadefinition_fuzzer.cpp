// An area definition SYSTEMnn.BBS through compile's area table, which takes the
// message directory and the area type of each configured area and puts the netmail
// area last, and through the inspector, which lists it among the board's areas that
// QUILLBOX.CNF does not name.
#include <memory>

#include "board/diagnostics.h"
#include "fuzz/support/scratchboard.h"
#include "platform/console.h"
#include "quillbox/areatable.h"
#include "quillbox/state.h"
#include "quillinfo/run.h"
#include "records/fatal.h"
#include "records/names.h"

namespace {

qb::fuzz::ScratchBoard& board() {
  static qb::fuzz::ScratchBoard scratch("areadefinition");
  return scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  board().put("SYSTEM1.BBS", bytes);
  board().put("SYSTEM.BBS",
              qb::fuzz::areaDefinitionBytes(qb::fuzz::kNetmailPath, qb::kAreaMatrix));
  static const qb::Bytes control = qb::encodeControlFile(qb::fuzz::twoAreaControl(0, 2));
  board().put("quillbox.ctl", control);
  board().put("MAIL.SYS", qb::fuzz::mailSysBytes(qb::fuzz::kNetmailPath, 250, 12));
  qb::fuzz::InBoard here(board());

  qb::Console console = qb::memoryConsole();
  try {
    qb::Diagnostics inspectorDiagnostics = qb::memoryDiagnostics("quillinfo");
    qb::runQuillinfo(console, inspectorDiagnostics, {});
  } catch (const qb::RunEnd&) {
  }
  qb::Diagnostics diagnostics = qb::memoryDiagnostics("quillbox");
  auto state = std::make_unique<qb::QuillboxState>(console, diagnostics);
  // Area 1 is read from the input; the netmail area 0 stands before it, to be moved
  // behind it.
  auto& list = state->control.header.areaList;
  list[0] = 0;
  list[1] = 1;
  list[2] = qb::kAreaListEnd;
  try {
    qb::loadAreaTable(*state);
  } catch (const qb::RunEnd&) {
    return 0; // a directory text too long for QUILLBOX.CTL
  }
  qb::BoardAreaRecord definition = qb::decodeBoardAreaRecord(bytes);
  const qb::AreaRecord& netmail = state->control.areas[1];
  const qb::AreaRecord& area = state->control.areas[0];
  qb::fuzz::require(netmail.msgPath.text() == qb::fuzz::kNetmailPath,
                    "the netmail area comes last");
  // A second area of the netmail directory is the one put last.
  if (qb::sameName(definition.msgPath, qb::fuzz::kNetmailPath))
    return 0;
  qb::fuzz::require(list[0] == 1 && list[1] == 0 && netmail.areaType == qb::kAreaMatrix,
                    "the netmail area keeps its number and type");
  qb::fuzz::require(area.msgPath.text() == definition.msgPath &&
                        area.areaType == definition.areaType,
                    "an area keeps the directory and type of its definition");
  return 0;
}
