// The board's user file through compile's user index: one name for each whole record,
// in the order the lookups need, and through QUILLBOX.CTL unchanged.
#include <algorithm>
#include <memory>

#include "board/diagnostics.h"
#include "fuzz/support/scratchboard.h"
#include "platform/console.h"
#include "quillbox/areatable.h"
#include "quillbox/state.h"
#include "records/controlcodec.h"
#include "records/fatal.h"
#include "records/names.h"

namespace {

qb::fuzz::ScratchBoard& board() {
  static qb::fuzz::ScratchBoard scratch("userfile");
  return scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  board().put("USERS.BBS", std::span<const uint8_t>(data, size));
  qb::fuzz::InBoard here(board());
  qb::Console console = qb::memoryConsole();
  qb::Diagnostics diagnostics = qb::memoryDiagnostics("quillbox");
  auto state = std::make_unique<qb::QuillboxState>(console, diagnostics);
  state->control.header.userFilePath.set("users.bbs");
  state->control.header.areaList[0] = qb::kAreaListEnd;
  try {
    qb::buildUserIndex(*state);
  } catch (const qb::RunEnd&) {
    return 0; // more users than the index can count
  }
  const qb::UserIndex& index = state->control.userIndex;
  qb::fuzz::require(index.names.size() == size / qb::UserFileRecord::kSize &&
                        index.userFileLength == static_cast<int32_t>(size),
                    "every whole record gives a name");
  qb::fuzz::require(std::is_sorted(index.names.begin(), index.names.end(),
                                   [](const qb::UserName& a, const qb::UserName& b) {
                                     return qb::compareNames(a.text(), b.text()) < 0;
                                   }),
                    "the index is in name order");
  auto back = qb::decodeControlFile(qb::encodeControlFile(state->control));
  qb::fuzz::require(back && back->userIndex == index,
                    "the index reads back from QUILLBOX.CTL as it was written");
  return 0;
}
