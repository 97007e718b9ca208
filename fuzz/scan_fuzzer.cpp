// A stored message, header and text, through the scan of compile and then of update on
// a tiny board: one local area and the netmail area, with an alias, an alert, a
// general rule and two netmail rules whose names the seeds address, so that the bytes
// reach the forwarded copy's text. Whatever the message holds, it is never lost: when
// the source is gone, its copy is in the netmail area.
#include <filesystem>
#include <memory>

#include "board/diagnostics.h"
#include "fuzz/support/scratchboard.h"
#include "platform/console.h"
#include "quillbox/scan.h"
#include "quillbox/state.h"
#include "quillbox/usermailbase.h"
#include "records/fatal.h"

namespace {

qb::fuzz::ScratchBoard& board() {
  static qb::fuzz::ScratchBoard scratch("scan");
  return scratch;
}

qb::NamePair pair(std::string_view first, std::string_view second) {
  qb::NamePair names;
  names.firstName.set(first);
  names.secondName.set(second);
  return names;
}

qb::NetmailRule rule(std::string_view name, int16_t net, int16_t node, bool crash,
                     bool move) {
  qb::NetmailRule rule;
  rule.name.set(name);
  rule.net = net;
  rule.node = node;
  rule.crash = crash ? 1 : 0;
  rule.move = move ? 1 : 0;
  return rule;
}

qb::ControlFile boardControl() {
  qb::ControlFile control = qb::fuzz::twoAreaControl(0, 2);
  control.netmailRules = {rule("Quentin Parr", 1, 2, false, false),
                          rule("Forward Me", 3, 4, true, true)};
  control.aliases = {pair("QP", "Quentin Parr"), pair("Sysop", "Quentin Parr")};
  control.alerts = {pair("John Smith", "Chess Club")};
  control.generals = {pair("Quentin Parr", "All")};
  for (std::string_view name : {"John Smith", "Quentin Parr"})
    control.userIndex.names.emplace_back().set(name);
  return control;
}

void scanTwice(qb::QuillboxState& state) {
  qb::scanAreas(state); // compile: every message
  qb::scanAreas(state); // update: the stored progress checked, nothing new
  for (qb::MailUser& user : state.base.users)
    qb::reverifyUserMail(state, user.mail.entries);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qb::ControlFile control = boardControl();
  static const std::string netmailMessage = qb::fuzz::messageBytes(
      qb::fuzz::messageHeader("Quentin Parr", "Bob Wilson"), "Earlier mail\r\n");
  board().put("MSGS/MAIN/1.msg", std::span<const uint8_t>(data, size));
  board().prune("MSGS/NET", {"1.msg"});
  board().put("MSGS/NET/1.msg", netmailMessage);
  qb::fuzz::InBoard here(board());

  qb::Console console = qb::memoryConsole();
  qb::Diagnostics diagnostics = qb::memoryDiagnostics("quillbox");
  auto state = std::make_unique<qb::QuillboxState>(console, diagnostics);
  state->control = control;
  state->mailSys.netmailPath = qb::fuzz::kNetmailPath;
  state->mailSys.ownNet = 250;
  state->mailSys.ownNode = 12;
  qb::makeEmptyUserBase(*state);
  try {
    scanTwice(*state);
  } catch (const qb::RunEnd&) {
    return 0;
  }
  qb::fuzz::require(std::filesystem::exists("MSGS/MAIN/1.msg") ||
                        std::filesystem::exists("MSGS/NET/2.msg"),
                    "a forwarded message exists at least once");
  return 0;
}
