// USERBASE.CTL through every walk over it: the walk over bytes in memory, the notice
// writer's search for the caller, the mail base that update loads and the inspector's
// reports of it on a tiny board. The notice writer and the inspector must read what
// the walk over the bytes reads, and a base that update loaded and wrote must load
// again unchanged.
#include <memory>

#include "board/callermail.h"
#include "board/diagnostics.h"
#include "board/noticetext.h"
#include "fuzz/support/scratchboard.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "quillbox/state.h"
#include "quillbox/usermailbase.h"
#include "quillinfo/mailbase.h"
#include "quillinfo/run.h"
#include "records/fatal.h"
#include "records/logonrecord.h"
#include "records/userbasereader.h"

namespace {

struct UserMail {
  std::string name;
  std::vector<qb::MailEntry> entries;
};

struct WalkedBase {
  std::vector<qb::MailEntry> general;
  std::vector<UserMail> users;
};

WalkedBase walk(std::span<const uint8_t> bytes) {
  qb::SpanSource source{bytes};
  qb::UserBaseReader reader(source);
  WalkedBase base;
  base.general = withRoom("no room", reader.entries());
  while (auto record = reader.nextUser())
    base.users.push_back(
        {std::string(record->name.text()), withRoom("no room", reader.entries())});
  return base;
}

// Areas 0 and 1 of the tiny board, with a few messages that entries may name.
qb::fuzz::ScratchBoard& board() {
  static qb::fuzz::ScratchBoard scratch("userbase");
  static bool made = [] {
    scratch.put("quillbox.ctl", qb::encodeControlFile(qb::fuzz::twoAreaControl(0, 1)));
    scratch.put("MAIL.SYS", qb::fuzz::mailSysBytes(qb::fuzz::kNetmailPath, 250, 12));
    for (int n = 1; n <= 3; ++n)
      scratch.put(
          "MSGS/MAIN/" + std::to_string(n) + ".msg",
          qb::fuzz::messageBytes(qb::fuzz::messageHeader("Mary Jones", "John Smith",
                                                         n == 2 ? qb::kAttrReceived : 0),
                                 "Text\r\n"));
    scratch.put(
        "MSGS/NET/2.msg",
        qb::fuzz::messageBytes(qb::fuzz::messageHeader("A", "John Smith"), "Net\r\n"));
    return true;
  }();
  (void)made;
  return scratch;
}

// The logon record of the first user that the file names, so that the search has a
// caller to find; a fixed name when the file names none.
std::string logonOf(const WalkedBase& walked) {
  std::string name = walked.users.empty() ? "John Smith" : walked.users.front().name;
  return "  " + name + "\t1\t0\r\n";
}

const UserMail* firstRecordOf(const WalkedBase& walked, std::string_view caller) {
  for (const UserMail& user : walked.users)
    if (qb::sameName(user.name, caller))
      return &user;
  return nullptr;
}

void checkCallerSearch(const WalkedBase& walked, std::string_view logon) {
  qb::Console console = qb::memoryConsole();
  qb::BoardFiles files;
  auto state = std::make_unique<qb::NoticeMail>();
  bool found = qb::findCallerMail(console, files, *state);
  std::string caller = qb::callerNameOf(logon);
  const UserMail* expected = caller.empty() ? nullptr : firstRecordOf(walked, caller);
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
    qb::noticeText(qb::NoticeStyle::colour, console, files, *state);
  }
}

// Whether the file is as long as its counts say.
bool holdsEveryEntry(const WalkedBase& walked, size_t size) {
  size_t needed =
      qb::UserBaseHeader::kSize + walked.general.size() * qb::MailEntry::kSize;
  for (const UserMail& user : walked.users)
    needed += qb::UserMailRecord::kSize + user.entries.size() * qb::MailEntry::kSize;
  return needed <= size;
}

void checkMailBase(bool whole) {
  qb::Console console = qb::memoryConsole();
  qb::Diagnostics diagnostics = qb::memoryDiagnostics("quillbox");
  auto state = std::make_unique<qb::QuillboxState>(console, diagnostics);
  qb::loadUserBase(*state);
  // Counts that run past the end give zero entries, as many as they say: writing those
  // back would only make a large file of zeros.
  if (!whole)
    return;
  qb::Bytes written = qb::encodeUserBase(state->base);
  board().put("USERBASE.CTL", written);
  auto again = std::make_unique<qb::QuillboxState>(console, diagnostics);
  qb::loadUserBase(*again);
  qb::fuzz::require(qb::encodeUserBase(again->base) == written,
                    "a mail base that update wrote loads again unchanged");
}

// The inspector reads what the walk reads; its reports (the whole base, as JSON, the
// caller's) run over it.
void checkInspector(const WalkedBase& walked, const std::string& caller, bool whole) {
  qb::Console console = qb::memoryConsole();
  qb::Diagnostics diagnostics = qb::memoryDiagnostics("quillinfo");
  auto state = std::make_unique<qb::QuillinfoState>(console, diagnostics);
  qb::loadMailBase(*state);
  bool same =
      state->general == walked.general && state->users.size() == walked.users.size();
  for (size_t i = 0; same && i < walked.users.size(); ++i)
    same = state->users[i].name == walked.users[i].name &&
           state->users[i].entries == walked.users[i].entries;
  qb::fuzz::require(same, "the inspector reads the records that the walk reads");
  // The report of thousands of zero entries is only long.
  if (!whole)
    return;
  std::vector<std::vector<std::string_view>> runs = {{}, {"--json"}};
  if (!caller.empty())
    runs.push_back({"user", caller});
  for (const auto& args : runs)
    qb::runQuillinfo(console, diagnostics, args);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  WalkedBase walked = walk(bytes);
  std::string logon = logonOf(walked);
  board().put("USERBASE.CTL", bytes);
  board().put("QUILLBOX.DAT", logon);
  qb::fuzz::InBoard here(board());
  try {
    checkCallerSearch(walked, logon);
    bool whole = holdsEveryEntry(walked, size);
    checkInspector(walked, qb::callerNameOf(logon), whole);
    checkMailBase(whole);
  } catch (const qb::RunEnd&) {
    // storage that could not be had: the system's own refusal
  }
  return 0;
}
