// A run state over a board in a scratch directory, for the tests of the scan, the
// forwarding and the mail base: the areas, rules and user index are set directly, as
// a compiled QUILLBOX.CTL would give them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/diagnostics.h"
#include "platform/console.h"
#include "quillbox/state.h"
#include "records/names.h"
#include "tests/support/board.h"

namespace qb::test {

struct AreaSetting {
  int16_t number;
  std::string msgPath;
  uint16_t areaType = 0;
};

class BoardState : public ::testing::Test {
protected:
  ScratchDir dir{true};
  Console console = memoryConsole();
  Diagnostics diagnostics = memoryDiagnostics("quillbox");
  std::unique_ptr<QuillboxState> state =
      std::make_unique<QuillboxState>(console, diagnostics);

  void setAreas(const std::vector<AreaSetting>& areas) {
    auto& list = state->control.header.areaList;
    list.fill(0);
    for (size_t i = 0; i < areas.size(); ++i) {
      list[i] = areas[i].number;
      state->control.areas[i] = AreaRecord{};
      state->control.areas[i].msgPath.set(areas[i].msgPath);
      state->control.areas[i].areaType = areas[i].areaType;
    }
    list[areas.size()] = kAreaListEnd;
  }
  void setNetmail(std::string_view path, int16_t net, int16_t node) {
    state->mailSys.netmailPath = std::string(path);
    state->mailSys.ownNet = net;
    state->mailSys.ownNode = node;
  }
  void setUsers(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return compareNames(a, b) < 0;
    });
    state->control.userIndex.names.clear();
    for (const std::string& name : names) {
      UserName slot;
      slot.set(name);
      state->control.userIndex.names.push_back(slot);
    }
  }
  static NamePair pair(std::string_view first, std::string_view second) {
    NamePair p;
    p.firstName.set(first);
    p.secondName.set(second);
    return p;
  }
  static NetmailRule rule(std::string_view name, int16_t net, int16_t node, bool crash,
                          bool move) {
    NetmailRule r;
    r.name.set(name);
    r.net = net;
    r.node = node;
    r.crash = crash ? 1 : 0;
    r.move = move ? 1 : 0;
    return r;
  }
  // The message file's bytes: header and text.
  static std::string messageBytes(const MessageHeader& header, std::string_view text) {
    auto head = encodeMessageHeader(header);
    return std::string(head.begin(), head.end()) + std::string(text);
  }
  std::vector<MailEntry> entriesOf(std::string_view name) const {
    const MailUser* user = state->base.users.find(name);
    return user ? user->mail.entries : std::vector<MailEntry>{};
  }
  std::vector<std::string> usersWithMail() const {
    std::vector<std::string> names;
    for (const MailUser* user : state->base.users.inOrder())
      names.emplace_back(user->name.text());
    return names;
  }
};

} // namespace qb::test
