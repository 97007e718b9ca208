// QUILLBOX.DAT, the logon record, through the reader that update and the notice writer
// share: it names the caller by its first line alone.
#include "board/logonfile.h"
#include "fuzz/support/scratchboard.h"
#include "platform/boardfiles.h"

namespace {

qb::fuzz::ScratchBoard& board() {
  static qb::fuzz::ScratchBoard scratch("logon");
  return scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = qb::fuzz::textOf(data, size);
  board().put("QUILLBOX.DAT", bytes);
  qb::fuzz::InBoard here(board());
  qb::BoardFiles files;
  std::optional<std::string> caller = qb::readCallerName(files);
  qb::fuzz::require(caller.has_value(), "an existing logon record is read");
  qb::fuzz::require(*caller == qb::callerNameOf(bytes),
                    "the file names the caller that its bytes name");
  qb::fuzz::require(caller->size() + 2 <= qb::kLogonLineLimit &&
                        caller->find_first_of(std::string_view("\t\n\0", 3)) ==
                            std::string::npos,
                    "a caller's name lies within the first line, before its TAB");
  return 0;
}
