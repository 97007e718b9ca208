// The one walk through USERBASE.CTL: the header, the general entries, then the user
// records one at a time, each followed by its entries, which the caller either reads
// or lets the walk skip.
//
// A file shorter than its counts ends where its bytes end:
// - a header that the file holds only in part reads its missing bytes as zero;
// - a list of entries always has the count that announces it; entries that the file
//   holds only in part, or not at all, read their missing bytes as zero;
// - a user record needs all of its 42 bytes: a shorter remainder, like the end of the
//   user count, ends the walk, and so does a skip that runs past the end.
// Nothing past the record that the caller stops at is read.
//
// The reader takes its bytes from a source, a template parameter with two operations:
//   size_t read(std::span<uint8_t> out);  // fills from the front; less only at the end
//   void skip(size_t bytes);              // moves forward, possibly past the end
// SpanSource reads bytes in memory; FileSource (board/filesource.h) reads a board file
// and ends the run on a read error, which is never taken for the end of the file.
#pragma once

#include <new>
#include <optional>
#include <span>
#include <vector>

#include "records/bytes.h"
#include "records/decoded.h"
#include "records/userbasecodec.h"

namespace qb {

// Bytes in memory as a source: the sample board's viewer, tests and fuzzers read
// through it.
struct SpanSource {
  std::span<const uint8_t> bytes;
  size_t at = 0;

  size_t read(std::span<uint8_t> out) {
    size_t start = std::min(at, bytes.size());
    size_t got = std::min(out.size(), bytes.size() - start);
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(start), got, out.begin());
    at = start + got;
    return got;
  }
  void skip(size_t count) {
    at = std::min(at, bytes.size());
    at += std::min(count, bytes.size() - at);
  }
};

template <typename Source> class UserBaseReader {
public:
  // Reads the header.
  explicit UserBaseReader(Source& source) : source_(source) {
    RecordBytes<UserBaseHeader> bytes{};
    size_t got = source_.read(bytes);
    header_ = decodeUserBaseHeader(std::span(bytes).first(got));
    pending_ = header_.generalCount;
  }

  const UserBaseHeader& header() const { return header_; }

  // The entries that follow: the general entries before the first call of nextUser,
  // the current record's after it; a second call before the next record gives none.
  // Their storage comes first; when it cannot be had the entries fail with noRoom.
  Decoded<std::vector<MailEntry>> entries() {
    size_t count = pending_;
    pending_ = 0;
    std::vector<MailEntry> entries;
    Bytes bytes;
    try {
      entries.resize(count);
      bytes.resize(count * MailEntry::kSize);
    } catch (const std::bad_alloc&) {
      return DecodeFailure{DecodeError::noRoom, 0};
    }
    size_t got = source_.read(bytes);
    std::span<const uint8_t> held = std::span(bytes).first(got);
    // Entries past the bytes read stay as resize made them, zero.
    for (size_t i = 0; i < count && i * MailEntry::kSize < got; ++i)
      entries[i] = decodeMailEntry(held.subspan(i * MailEntry::kSize));
    return entries;
  }

  // The next user record, with the entries left unread before it skipped; empty when
  // the user count is reached or the file holds no whole record more.
  std::optional<UserMailRecord> nextUser() {
    if (ended_ || usersRead_ == header_.userCount)
      return std::nullopt;
    if (pending_ != 0)
      source_.skip(pending_ * MailEntry::kSize);
    pending_ = 0;
    RecordBytes<UserMailRecord> bytes{};
    if (source_.read(bytes) < bytes.size()) {
      ended_ = true;
      return std::nullopt;
    }
    ++usersRead_;
    UserMailRecord record = decodeUserMailRecord(bytes);
    pending_ = record.entryCount;
    return record;
  }

private:
  Source& source_;
  UserBaseHeader header_;
  size_t pending_ = 0; // entries between here and the next record
  size_t usersRead_ = 0;
  bool ended_ = false;
};

} // namespace qb
