#include "quillbox/mailusers.h"

#include <algorithm>
#include <new>

#include "records/names.h"

namespace qb {
namespace {

uint64_t keyOf(const MailEntry& entry) {
  return (static_cast<uint64_t>(static_cast<uint16_t>(entry.area)) << 32) |
         (static_cast<uint64_t>(entry.number) << 16) | entry.flags;
}

} // namespace

bool MailList::holds(const MailEntry& entry) {
  if (!keys) {
    keys = std::make_unique<std::unordered_set<uint64_t>>();
    keys->reserve(entries.size());
    for (const MailEntry& held : entries)
      keys->insert(keyOf(held));
  }
  return keys->contains(keyOf(entry));
}

void MailList::append(const MailEntry& entry) {
  entries.push_back(entry);
  if (keys)
    keys->insert(keyOf(entry));
}

void MailList::replace(std::vector<MailEntry> kept) {
  entries = std::move(kept);
  keys.reset();
}

namespace {

// Whether a stored name, read up to its NUL, is the folded key.
bool holdsKey(const UserName& stored, std::span<const char> key) {
  for (size_t i = 0; i < key.size(); ++i) {
    char c = stored.bytes[i];
    if (c == '\0' || foldLetter(c) != key[i])
      return false;
  }
  return key.size() == UserName::capacity || stored.bytes[key.size()] == '\0';
}

size_t slotsFor(size_t names) {
  size_t slots = 64;
  while (slots < 2 * names)
    slots *= 2;
  return slots;
}

} // namespace

MailUsers::Key MailUsers::keyOf(std::string_view name) {
  Key key;
  key.size = name.size();
  // FNV-1a over the folded name, so that names equal under compareNames share it.
  uint64_t hash = 14695981039346656037u;
  for (size_t i = 0; i < std::min(name.size(), key.folded.size()); ++i) {
    char c = foldLetter(name[i]);
    key.folded[i] = c;
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  }
  key.hash = hash;
  return key;
}

uint32_t MailUsers::slotValue(const Key& key, uint32_t id, bool record) {
  uint32_t check = static_cast<uint32_t>(key.hash >> (64 - kCheckBits)) << (kIdBits + 1);
  return check | (record ? kRecordTag : 0) | (id + 1);
}

MailUsers::Match MailUsers::lookUp(const Key& key) {
  // A name longer than a record holds is none of the table's.
  if (slots_.empty() || key.size > key.folded.size())
    return {};
  std::span<const char> folded(key.folded.data(), key.size);
  size_t mask = slots_.size() - 1;
  uint32_t check = slotValue(key, 0, false) & kCheckMask;
  for (size_t slot = key.hash & mask;; slot = (slot + 1) & mask) {
    uint32_t held = slots_[slot];
    if (held == 0)
      return {nullptr, kNoPlace, slot};
    if ((held & kCheckMask) != check)
      continue;
    uint32_t id = (held & kIdMask) - 1;
    if ((held & kRecordTag) == 0) {
      if (holdsKey(index_[id], folded))
        return {nullptr, id, slot};
    } else if (MailUser& user = users_[id]; holdsKey(user.name, folded)) {
      return {&user, user.place, slot};
    }
  }
}

MailUsers::Match MailUsers::match(const Key& key) {
  if (slots_.empty() && !(users_.empty() && index_.empty()))
    rebuild(0);
  return lookUp(key);
}

void MailUsers::prefetchSlot(const Key& key) const {
  if (!slots_.empty())
    __builtin_prefetch(&slots_[key.hash & (slots_.size() - 1)]);
}

void MailUsers::prefetchTarget(const Key& key) const {
  if (slots_.empty())
    return;
  // Only the first slot probed: mostly the name stands there.
  uint32_t held = slots_[key.hash & (slots_.size() - 1)];
  if (held == 0 || (held & kCheckMask) != (slotValue(key, 0, false) & kCheckMask))
    return;
  uint32_t id = (held & kIdMask) - 1;
  const char* target = nullptr;
  size_t size = 0;
  if ((held & kRecordTag) == 0) {
    target = reinterpret_cast<const char*>(&index_[id]);
    size = sizeof(UserName);
  } else {
    target = reinterpret_cast<const char*>(&users_[id]);
    size = sizeof(MailUser);
  }
  // A record may stand across two cache lines.
  __builtin_prefetch(target);
  __builtin_prefetch(target + size - 1);
}

void MailUsers::dropLookups() {
  std::vector<uint32_t>().swap(slots_);
  taken_ = 0;
}

const MailUser* MailUsers::find(std::string_view name) const {
  return const_cast<MailUsers*>(this)->find(name);
}

void MailUsers::rebuild(size_t slots) {
  slots = std::max(slots, slotsFor(index_.size()));
  while (!fill(slots))
    slots *= 2;
}

bool MailUsers::fill(size_t slots) {
  slots_.assign(slots, 0);
  taken_ = 0;
  if (2 * index_.size() > slots)
    return false;
  // A name the index holds twice keeps its first place.
  for (uint32_t place = 0; place < index_.size(); ++place) {
    Key key = keyOf(index_[place].text());
    if (Match found = lookUp(key); found.place == kNoPlace) {
      slots_[found.slot] = slotValue(key, place, false);
      ++taken_;
    }
  }
  for (size_t i = 0; i < users_.size(); ++i) {
    Key key = keyOf(users_[i].name.text());
    Match found = lookUp(key);
    if (found.place == kNoPlace && 2 * ++taken_ > slots)
      return false;
    users_[i].place = found.place;
    slots_[found.slot] = slotValue(key, static_cast<uint32_t>(i), true);
  }
  return true;
}

bool MailUsers::useIndex(std::span<const UserName> index) {
  if (index.data() == index_.data() && index.size() == index_.size() && !slots_.empty())
    return false;
  if (index.size() >= kIdMask)
    throw std::bad_alloc();
  index_ = index;
  indexSorted_ = std::is_sorted(index.begin(), index.end(),
                                [](const UserName& a, const UserName& b) {
                                  return compareNames(a.text(), b.text()) < 0;
                                });
  // The records are mostly the index's own users; others make the table grow.
  rebuild(slotsFor(index.size()));
  return true;
}

void MailUsers::reserve(size_t names) {
  if (size_t slots = slotsFor(taken_ + names); slots > slots_.size())
    rebuild(slots);
}

MailUser& MailUsers::add(std::string_view name, const Match& where) {
  if (users_.size() >= kMostUsers)
    throw std::bad_alloc();
  // A record holds 35 characters: a longer name is recorded as USERBASE.CTL will hold
  // it, and shares the record of that shorter name.
  std::string_view kept = name.substr(0, UserName::capacity);
  Key key = keyOf(kept);
  Match found = where;
  if (kept.size() < name.size()) {
    found = lookUp(key);
    if (found.user)
      return *found.user;
  }
  if (found.place == kNoPlace && 2 * (taken_ + 1) > slots_.size()) {
    rebuild(2 * slots_.size());
    found = lookUp(key);
  }
  MailUser& user = users_.emplace_back();
  user.name.set(kept);
  user.place = found.place;
  if (found.place == kNoPlace)
    ++taken_;
  slots_[found.slot] = slotValue(key, static_cast<uint32_t>(users_.size() - 1), true);
  return user;
}

void MailUsers::remove(std::string_view name) {
  Match found = match(name);
  if (!found.user)
    return;
  uint32_t record = (slots_[found.slot] & kIdMask) - 1;
  Key key = keyOf(found.user->name.text());
  // The last record takes the place of the removed one.
  if (record + 1 != users_.size()) {
    Key lastKey = keyOf(users_.back().name.text());
    size_t lastSlot = lookUp(lastKey).slot;
    users_[record] = std::move(users_.back());
    slots_[lastSlot] = slotValue(lastKey, record, true);
  }
  users_.pop_back();
  if (found.place != kNoPlace) {
    slots_[found.slot] = slotValue(key, found.place, false);
    return;
  }
  // Open addressing makes the slots afresh after a removal of a name (a refresh
  // removes one user a run).
  rebuild(slots_.size());
}

std::vector<const MailUser*> MailUsers::inOrder() const {
  auto byName = [](const MailUser* a, const MailUser* b) {
    return compareNames(a->name.text(), b->name.text()) < 0;
  };
  std::vector<const MailUser*> order;
  if (!indexSorted_) {
    order.reserve(users_.size());
    for (const MailUser& user : users_)
      order.push_back(&user);
    std::sort(order.begin(), order.end(), byName);
    return order;
  }
  // The index's users in its order, then the others sorted, the two merged.
  order.assign(std::max(index_.size(), users_.size()), nullptr);
  for (const MailUser& user : users_)
    if (user.place != kNoPlace)
      order[user.place] = &user;
  std::erase(order, nullptr);
  size_t indexed = order.size();
  for (const MailUser& user : users_)
    if (user.place == kNoPlace)
      order.push_back(&user);
  auto others = order.begin() + static_cast<std::ptrdiff_t>(indexed);
  std::sort(others, order.end(), byName);
  std::inplace_merge(order.begin(), others, order.end(), byName);
  return order;
}

} // namespace qb
