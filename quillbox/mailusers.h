// The lists of the mail base and the table of the users who have one.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "records/controlcodec.h"
#include "records/userbasecodec.h"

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
  UserName name; // as first recorded, at most 35 characters as USERBASE.CTL holds it
  // The name's place in the user index, if it has one; beside the name, where the
  // list's alignment leaves room for it.
  uint32_t place = UINT32_MAX;
  MailList mail;
};
static_assert(sizeof(MailUser) == sizeof(UserName) + sizeof(uint32_t) + sizeof(MailList));

// The users with mail, each found by name under compareNames in constant time. The
// board's users (the user index, sorted by compareNames) stand in the table from the
// start, so that one lookup of a name tells both whether he has mail and whether he is
// a user at all, and USERBASE.CTL's order, by compareNames, is the index's order,
// with no sort of names. A name outside the index (a USERBASE.CTL from another user
// file) is found through its record alone.
class MailUsers {
  static constexpr uint32_t kIdBits = 17;
  static constexpr uint32_t kIdMask = (uint32_t{1} << kIdBits) - 1;
  static constexpr uint32_t kRecordTag = uint32_t{1} << kIdBits;
  static constexpr uint32_t kCheckBits = 32 - kIdBits - 1;
  static constexpr uint32_t kCheckMask = ~(kIdMask | kRecordTag);

public:
  // The most records the table holds: twice what USERBASE.CTL can count.
  static constexpr size_t kMostUsers = kIdMask;
  static constexpr uint32_t kNoPlace = UINT32_MAX;

  // What a lookup found: the user's record if he has one, the name's place in the
  // user index (kNoPlace: none), and the slot where the name stands or would go.
  struct Match {
    MailUser* user = nullptr;
    uint32_t place = kNoPlace;
    size_t slot = 0;
  };

  // The user index that the table knows, which must outlive its use here; the records
  // made so far keep their entries. True when the table was made anew: a call with
  // the index it knows changes nothing.
  bool useIndex(std::span<const UserName> index);
  // Makes room for `names` more names at once, so that the table is not made again
  // and again as they come.
  void reserve(size_t names);

  // A name with A-Z folded, once for every look at the table, and its hash.
  struct Key {
    std::array<char, UserName::capacity> folded{};
    size_t size = 0;
    uint64_t hash = 0;
  };
  static Key keyOf(std::string_view name);

  Match match(std::string_view name) { return match(keyOf(name)); }
  Match match(const Key& key);
  // The table, its records and their lists lie beyond the processor's caches on a big
  // board: a caller that knows a name before it looks it up starts the loads the
  // lookup waits for, first the name's slot, then (once that has come) the record or
  // the index name it leads to, so that they arrive while it does other work.
  void prefetchSlot(const Key& key) const;
  void prefetchTarget(const Key& key) const;
  // Whether the name of a match stands in the user index.
  static bool isIndexed(const Match& match) { return match.place != kNoPlace; }
  MailUser* find(std::string_view name) { return match(name).user; }
  const MailUser* find(std::string_view name) const;
  // Adds the record of a name that has none; `where` is the name's match.
  MailUser& add(std::string_view name, const Match& where);
  MailUser& add(std::string_view name) { return add(name, match(name)); }
  void remove(std::string_view name);
  // Removes every user for whom `drop` is true, all in one go.
  template <typename Drop> void removeIf(Drop drop) {
    if (std::erase_if(users_, drop) != 0)
      rebuild(slots_.size());
  }
  size_t size() const { return users_.size(); }
  bool empty() const { return users_.empty(); }
  // Every user, sorted by compareNames.
  std::vector<const MailUser*> inOrder() const;
  // Gives back the storage of the lookups, which the next one makes again: the write
  // of USERBASE.CTL needs none, and its order takes their room.
  void dropLookups();
  // Every user, in no order that means anything.
  auto begin() { return users_.begin(); }
  auto end() { return users_.end(); }

private:
  static uint32_t slotValue(const Key& key, uint32_t id, bool record);
  Match lookUp(const Key& key);
  // Makes the slots afresh, at least `slots` of them (more when the names need them).
  void rebuild(size_t slots);
  bool fill(size_t slots);

  std::span<const UserName> index_;
  bool indexSorted_ = true;
  std::deque<MailUser> users_;
  // Open addressing, never more than half of the slots taken, a slot for each name of
  // the index and each record of a name outside it. A slot holds 1 + the place of an
  // index name without a record, or 1 + the number of a record in users_ with the tag
  // bit above, in its lower 18 bits, and the top 14 bits of the name's hash above
  // them, which spare a look at another name; 0 is a free slot.
  std::vector<uint32_t> slots_;
  size_t taken_ = 0;
};

} // namespace qb
