// Plain file descriptors as the console, the terminal and the printer use them.
#pragma once

#include <string_view>

namespace qb {

// A descriptor that closes itself: a pipe end, a spooler's stream.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  void reset();
};

// Writes every byte, however the system splits the writes and whatever signal breaks
// in. False when a write fails (a reader that has gone, a full disk); what was written
// before stays written.
bool writeAll(int fd, std::string_view bytes);

} // namespace qb
