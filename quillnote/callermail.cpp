#include "quillnote/callermail.h"

#include <new>

#include "common/fatal.h"
#include "common/names.h"
#include "platform/boardfiles.h"
#include "platform/console.h"

namespace qb {
namespace {

// Reads USERBASE.CTL front to back. Records are read only as far as the file holds
// them, so counts that promise more than the file has cannot lead past its end.
struct BaseReader {
  File& file;
  int64_t size = 0;
  int64_t at = 0;

  int64_t remaining() const { return at < size ? size - at : 0; }
  bool holds(size_t bytes) const { return remaining() >= static_cast<int64_t>(bytes); }

  // Up to `bytes` bytes; what the file does not hold reads as zero.
  Bytes next(size_t bytes) {
    Bytes out(bytes, 0);
    size_t wanted =
        static_cast<size_t>(std::min(remaining(), static_cast<int64_t>(bytes)));
    size_t got = file.read(std::span(out).first(wanted));
    at += static_cast<int64_t>(got);
    return out;
  }

  // False when the skipped bytes reach beyond the end: nothing follows them.
  bool skip(int64_t bytes) {
    if (bytes >= remaining())
      return false;
    at += bytes;
    return file.seek(at);
  }
};

std::vector<MailEntry> readEntries(BaseReader& reader, size_t count, const char* noRoom) {
  std::vector<MailEntry> entries;
  Bytes bytes;
  withStorage(noRoom, [&] {
    entries.resize(count);
    bytes = reader.next(count * MailEntry::kSize);
  });
  for (size_t i = 0; i < count; ++i)
    entries[i] =
        decodeMailEntry(std::span(bytes).subspan(i * MailEntry::kSize, MailEntry::kSize));
  return entries;
}

bool listed(const MailEntry& entry) {
  return entry.number != 0 && entry.area >= 0 &&
         entry.area < static_cast<int16_t>(kNoticeAreas);
}

} // namespace

bool findCallerMail(Console& console, BoardFiles& files, QuillnoteState& state) {
  auto base = openBoardFile(files, "USERBASE.CTL", OpenMode::read);
  if (!base)
    fatal("Could not find USERBASE.CTL. (No mail will be found). Abort!\n");
  auto name = readCallerName(files);
  if (!name)
    write(console, "Could not find QUILLBOX.DAT. (No user mail will be found).\n");
  state.callerName = name.value_or("");
  write(console, "\nSearching for " + state.callerName + "...");

  BaseReader reader{*base, base->size()};
  state.baseHeader = decodeUserBaseHeader(reader.next(UserBaseHeader::kSize));
  if (state.baseHeader.generalCount != 0)
    state.generalMail = readEntries(reader, state.baseHeader.generalCount,
                                    "Memory Allocation error 401. Abort!\n");

  state.callerFound = false;
  // An empty name stands for no caller; it must not match a record without a name.
  if (state.callerName.empty())
    return false;
  for (size_t i = 0; i < state.baseHeader.userCount; ++i) {
    if (!reader.holds(UserMailRecord::kSize))
      break;
    UserMailRecord record = decodeUserMailRecord(reader.next(UserMailRecord::kSize));
    if (sameName(record.name.text(), state.callerName)) {
      write(console, "Found!\n");
      state.callerRecord = record;
      state.callerMail =
          readEntries(reader, record.entryCount, "Memory Allocation error 402. Abort!\n");
      state.callerFound = true;
      break;
    }
    bool last = i + 1 == state.baseHeader.userCount;
    if (!last && !reader.skip(static_cast<int64_t>(record.entryCount * MailEntry::kSize)))
      break;
  }
  return state.callerFound;
}

void buildAreaMailTable(QuillnoteState& state) {
  AreaMailTable& table = state.table;
  table.counts.fill(0);
  table.entries.clear();
  withStorage("Memory allocation error O1.  abort!", [&] {
    table.entries.reserve(state.callerMail.size() + state.generalMail.size());
  });
  for (const auto* list : {&state.callerMail, &state.generalMail})
    for (const MailEntry& entry : *list)
      if (listed(entry))
        ++table.counts[static_cast<size_t>(entry.area)];
  for (size_t area = 0; area < kNoticeAreas; ++area) {
    if (table.counts[area] == 0)
      continue;
    for (const auto* list : {&state.callerMail, &state.generalMail})
      for (const MailEntry& entry : *list)
        if (listed(entry) && static_cast<size_t>(entry.area) == area)
          table.entries.push_back({entry.number, entry.flags});
  }
}

} // namespace qb
