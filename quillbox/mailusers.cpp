#include "quillbox/mailusers.h"

#include <algorithm>
#include <new>

#include "common/names.h"

namespace qb {
namespace {

uint64_t keyOf(const MailEntry& entry) {
  return (static_cast<uint64_t>(static_cast<uint16_t>(entry.area)) << 32) |
         (static_cast<uint64_t>(entry.number) << 16) | entry.flags;
}

// FNV-1a over the name with A-Z folded, so that names equal under compareNames share
// their hash.
uint64_t hashOf(std::string_view name) {
  uint64_t hash = 14695981039346656037u;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z')
      byte = static_cast<unsigned char>(byte - 'A' + 'a');
    hash = (hash ^ byte) * 1099511628211u;
  }
  return hash;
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

// The slot that holds the name, or the free slot where it would go.
// The top bits of a hash as a slot keeps them, above the index.
uint32_t checkOf(uint64_t hash, uint32_t indexBits) {
  return static_cast<uint32_t>(hash >> (32 + indexBits)) << indexBits;
}

size_t MailUsers::slotOf(std::string_view name, uint64_t hash) const {
  size_t mask = slots_.size() - 1;
  uint32_t check = checkOf(hash, kIndexBits);
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    uint32_t held = slots_[slot];
    if (held == 0 || ((held & ~kIndexMask) == check &&
                      sameName(users_[(held & kIndexMask) - 1].name, name)))
      return slot;
  }
}

MailUser* MailUsers::find(std::string_view name) {
  if (slots_.empty())
    return nullptr;
  uint32_t held = slots_[slotOf(name, hashOf(name))];
  return held == 0 ? nullptr : &users_[(held & kIndexMask) - 1];
}

const MailUser* MailUsers::find(std::string_view name) const {
  return const_cast<MailUsers*>(this)->find(name);
}

void MailUsers::place(size_t index) {
  uint64_t hash = hashOf(users_[index].name);
  slots_[slotOf(users_[index].name, hash)] =
      checkOf(hash, kIndexBits) | static_cast<uint32_t>(index + 1);
}

void MailUsers::rehash(size_t slots) {
  slots_.assign(slots, 0);
  for (size_t i = 0; i < users_.size(); ++i)
    place(i);
}

void MailUsers::reserve(size_t users) {
  size_t slots = 64;
  while (slots < 2 * users)
    slots *= 2;
  if (slots > slots_.size())
    rehash(slots);
}

MailUser& MailUsers::add(std::string name) {
  if (users_.size() >= kMostUsers)
    throw std::bad_alloc();
  if (2 * (users_.size() + 1) > slots_.size())
    reserve(std::max<size_t>(32, 2 * users_.size()));
  users_.push_back({std::move(name), {}});
  place(users_.size() - 1);
  return users_.back();
}

void MailUsers::remove(std::string_view name) {
  MailUser* user = find(name);
  if (!user)
    return;
  // The last record takes the place of the removed one; the slots are made afresh,
  // which open addressing needs after a removal (a refresh removes one user a run).
  if (user != &users_.back())
    *user = std::move(users_.back());
  users_.pop_back();
  rehash(slots_.size());
}

std::vector<const MailUser*> MailUsers::inOrder() const {
  std::vector<const MailUser*> order;
  order.reserve(users_.size());
  for (const MailUser& user : users_)
    order.push_back(&user);
  std::sort(order.begin(), order.end(), [](const MailUser* a, const MailUser* b) {
    return compareNames(a->name, b->name) < 0;
  });
  return order;
}

} // namespace qb
