// AREASCAN.CTL through its codec, through update's scan, which trusts its records to
// tell the message it examined last from one stored under the same number since, and
// through the inspector, which tells from them which areas the next update rescans.
// The file is tied to QUILLBOX.CTL by a digest that no mutation would find: the target
// writes the right one into the input's digest field (offset 12), so that the records
// reach the scan. The board is read only: no rule fires on it.
#include <memory>

#include "board/areascanfile.h"
#include "board/diagnostics.h"
#include "fuzz/support/scratchboard.h"
#include "platform/console.h"
#include "quillbox/scan.h"
#include "quillbox/state.h"
#include "quillbox/usermailbase.h"
#include "quillinfo/run.h"
#include "records/fatal.h"

namespace {

constexpr size_t kDigestAt = 12;

qb::fuzz::ScratchBoard& board() {
  static qb::fuzz::ScratchBoard scratch("areascan");
  return scratch;
}

// Area 0 with messages 1 to 3, examined up to 2 by the last run; area 1 the empty
// netmail area.
qb::ControlFile boardControl() {
  qb::ControlFile control = qb::fuzz::twoAreaControl(0, 1);
  control.areas[0].lastMsgNumber = 2;
  control.areas[0].lastToName.set("John Smith");
  control.userIndex.names.emplace_back().set("John Smith");
  return control;
}

void putBoard() {
  for (int n = 1; n <= 3; ++n)
    board().put(
        "MSGS/MAIN/" + std::to_string(n) + ".msg",
        qb::fuzz::messageBytes(qb::fuzz::messageHeader("Mary Jones", "John Smith"),
                               "Message " + std::to_string(n) + "\r\n"));
  board().put("MSGS/NET/2.msg",
              qb::fuzz::messageBytes(qb::fuzz::messageHeader("A", "B"), "Netmail\r\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  if (auto file = qb::decodeAreaScanFile(bytes))
    qb::fuzz::require(qb::decodeAreaScanFile(qb::encodeAreaScanFile(*file)) == *file,
                      "a file reads back from what its writer makes of it");

  static const qb::ControlFile control = boardControl();
  static const uint32_t digest = qb::controlFileDigest(control);
  qb::Bytes tied(bytes.begin(), bytes.end());
  for (size_t i = 0; i < 4; ++i)
    qb::writeU8(tied, kDigestAt + i, static_cast<uint8_t>(digest >> (8 * i)));
  static const qb::Bytes controlBytes = qb::encodeControlFile(control);
  putBoard();
  board().put("quillbox.ctl", controlBytes);
  board().put(qb::kAreaScanName, tied);
  qb::fuzz::InBoard here(board());

  qb::Console console = qb::memoryConsole();
  qb::Diagnostics diagnostics = qb::memoryDiagnostics("quillbox");
  auto state = std::make_unique<qb::QuillboxState>(console, diagnostics);
  state->control = control;
  state->mailSys.netmailPath = qb::fuzz::kNetmailPath;
  state->previousScan = qb::readAreaScanFile(state->files, state->control);
  qb::fuzz::require(state->previousScan ==
                        qb::decodeAreaScanFile(tied).value_or(qb::AreaScanFile{}).areas,
                    "update takes the records of a file tied to its QUILLBOX.CTL");
  qb::makeEmptyUserBase(*state);
  try {
    qb::scanAreas(*state);
    qb::Diagnostics inspectorDiagnostics = qb::memoryDiagnostics("quillinfo");
    qb::runQuillinfo(console, inspectorDiagnostics, {});
  } catch (const qb::RunEnd&) {
  }
  return 0;
}
