// USERBASE.CTL through every walk over it: the sample board's viewer (bytes in memory),
// the notice writer's search for the caller and the mail base that update loads. The
// notice writer must find what the viewer finds, and a base that update loaded and
// wrote must load again unchanged.
#include <memory>

#include "common/fatal.h"
#include "common/logonrecord.h"
#include "examples/userbasefile.h"
#include "fuzz/support/scratchboard.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "quillbox/state.h"
#include "quillbox/usermailbase.h"
#include "quillnote/callermail.h"
#include "quillnote/notice.h"

namespace {

qb::fuzz::ScratchBoard& board() {
  static qb::fuzz::ScratchBoard scratch("userbase");
  return scratch;
}

// The logon record of the first user that the file names, so that the search has a
// caller to find; a fixed name when the file names none.
std::string logonOf(const qb::examples::UserBaseFile& walked) {
  std::string name = walked.users.empty() ? "John Smith" : walked.users.front().name;
  return "  " + name + "\t1\t0\r\n";
}

const qb::examples::UserMail* firstRecordOf(const qb::examples::UserBaseFile& walked,
                                            std::string_view caller) {
  for (const qb::examples::UserMail& user : walked.users)
    if (qb::sameName(user.name, caller))
      return &user;
  return nullptr;
}

void checkCallerSearch(const qb::examples::UserBaseFile& walked, std::string_view logon) {
  qb::Console console = qb::memoryConsole();
  qb::BoardFiles files;
  auto state = std::make_unique<qb::QuillnoteState>();
  bool found = qb::findCallerMail(console, files, *state);
  std::string caller = qb::callerNameOf(logon);
  const qb::examples::UserMail* expected =
      caller.empty() ? nullptr : firstRecordOf(walked, caller);
  qb::fuzz::require(found == (expected != nullptr),
                    "the caller is found when the file holds his record");
  qb::fuzz::require(state->generalMail == walked.general,
                    "the notice writer reads the general mail that the viewer reads");
  if (expected)
    qb::fuzz::require(
        state->callerMail == expected->entries,
        "the notice writer reads the caller's entries that the viewer reads");
  if (!found)
    return;
  qb::buildAreaMailTable(*state);
  for (uint8_t format : {1, 3}) {
    state->header.noticeFormat = format;
    qb::noticeText(qb::NoticeStyle::colour, console, files, *state, true);
  }
}

// Whether the file is as long as its counts say.
bool holdsEveryEntry(const qb::examples::UserBaseFile& walked, size_t size) {
  size_t needed =
      qb::UserBaseHeader::kSize + walked.general.size() * qb::MailEntry::kSize;
  for (const qb::examples::UserMail& user : walked.users)
    needed += qb::UserMailRecord::kSize + user.entries.size() * qb::MailEntry::kSize;
  return needed <= size;
}

void checkMailBase(bool whole) {
  qb::Console console = qb::memoryConsole();
  auto state = std::make_unique<qb::QuillboxState>(console);
  qb::loadUserBase(*state);
  // Counts that run past the end give zero entries, as many as they say: writing those
  // back would only make a large file of zeros.
  if (!whole)
    return;
  qb::Bytes written = qb::encodeUserBase(state->base);
  board().put("USERBASE.CTL", written);
  auto again = std::make_unique<qb::QuillboxState>(console);
  qb::loadUserBase(*again);
  qb::fuzz::require(qb::encodeUserBase(again->base) == written,
                    "a mail base that update wrote loads again unchanged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  qb::examples::UserBaseFile walked = qb::examples::decodeUserBaseFile(bytes);
  std::string logon = logonOf(walked);
  board().put("USERBASE.CTL", bytes);
  board().put("QUILLBOX.DAT", logon);
  qb::fuzz::InBoard here(board());
  try {
    checkCallerSearch(walked, logon);
    checkMailBase(holdsEveryEntry(walked, size));
  } catch (const qb::RunEnd&) {
    // storage that could not be had: the system's own refusal
  }
  return 0;
}
