// The lists of the mail base and the table of the users who have one.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/userbasecodec.h"

namespace qb {

// One list of waiting messages, in the order they were recorded.
struct MailList {
  std::vector<MailEntry> entries;
  // The (area, number, flags) of every entry, so that a recompile's duplicate check
  // costs the same however long the list is. Made at the list's first check and kept
  // from then on: a run that recompiles nothing never pays for it.
  std::unique_ptr<std::unordered_set<uint64_t>> keys;

  bool holds(const MailEntry& entry);
  void append(const MailEntry& entry);
  void replace(std::vector<MailEntry> entries);
};

struct MailUser {
  std::string name; // as first recorded
  MailList mail;
};

// The users with mail, each found by name under compareNames in constant time: a
// record and a hash slot per user, where an ordered tree would cost a node and a
// dozen comparisons. USERBASE.CTL's order, by compareNames, is made when it is
// written (inOrder).
class MailUsers {
  static constexpr uint32_t kIndexBits = 17;
  static constexpr uint32_t kIndexMask = (uint32_t{1} << kIndexBits) - 1;

public:
  // The most users the table holds: twice what USERBASE.CTL can count.
  static constexpr size_t kMostUsers = kIndexMask;

  // Makes room for `users` users at once, so that the table does not grow, and is
  // copied while it grows, as they come.
  void reserve(size_t users);
  MailUser* find(std::string_view name);
  const MailUser* find(std::string_view name) const;
  // Adds a user that find does not know; the record stays where it is until removed.
  MailUser& add(std::string name);
  void remove(std::string_view name);
  // Removes every user for whom `drop` is true, all in one go.
  template <typename Drop> void removeIf(Drop drop) {
    std::erase_if(users_, drop);
    rehash(slots_.size());
  }
  size_t size() const { return users_.size(); }
  bool empty() const { return users_.empty(); }
  // Every user, sorted by compareNames.
  std::vector<const MailUser*> inOrder() const;
  // Every user, in no order that means anything.
  auto begin() { return users_.begin(); }
  auto end() { return users_.end(); }

private:
  size_t slotOf(std::string_view name, uint64_t hash) const;
  void place(size_t index);
  void rehash(size_t slots);

  std::deque<MailUser> users_;
  // Open addressing, never more than half of the slots taken. A slot holds 1 + the
  // index of a user in users_ in its lower 17 bits and the top 15 bits of the name's
  // hash above them, which spare a look at another user's name; 0 is a free slot.
  std::vector<uint32_t> slots_;
};

} // namespace qb
