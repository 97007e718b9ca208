#include "platform/console.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

namespace qb {
namespace {

constexpr std::array<const char*, 128> kHighHalf = {
#include "platform/cp437.inc"
};

constexpr size_t kBlock = 8192;

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return; // a closed console is no reason to stop the run
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool localeIsUtf8() {
  // The terminal's character set is the locale's; nothing else of it is used.
  if (!std::setlocale(LC_CTYPE, ""))
    return false;
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = codeset &&
              (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

} // namespace

std::string_view cp437ToUtf8(unsigned char byte) {
  static constexpr std::array<char, 128> kLowHalf = [] {
    std::array<char, 128> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(i);
    return bytes;
  }();
  if (byte < 0x80)
    return std::string_view(&kLowHalf[byte], 1);
  return kHighHalf[byte - 0x80];
}

std::string cp437TextToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      out.push_back(c);
    else
      out.append(kHighHalf[byte - 0x80]);
  }
  return out;
}

std::string cp437TextToAscii(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      continue;
    if (byte == 0xB3 || byte == 0xBA)
      c = '|';
    else if (byte == 0xC4 || byte == 0xCD)
      c = '-';
    else if (byte >= 0xB4 && byte <= 0xDA)
      c = '+'; // corners and crossings of single and double lines
    else
      c = '?';
  }
  return out;
}

Console openStandardConsole() {
  // A reader that goes away (a pager quit early, `| head`) must not end the run half
  // way with SIGPIPE: the writes fail with EPIPE instead and the run goes on.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  Console console;
  console.fd = STDOUT_FILENO;
  console.immediate = isatty(STDOUT_FILENO) == 1;
  console.utf8 = console.immediate && localeIsUtf8();
  // Bytes above 0x7F that a terminal cannot read as its own characters would be
  // taken as parts of other ones, and the columns after them would slip.
  console.ascii = console.immediate && !console.utf8;
  return console;
}

Console memoryConsole() {
  Console console;
  console.sink = ConsoleSink::memory;
  return console;
}

void write(Console& console, std::string_view bytes) {
  if (console.sink == ConsoleSink::memory) {
    console.captured.append(bytes);
    return;
  }
  if (console.utf8)
    console.pending.append(cp437TextToUtf8(bytes));
  else if (console.ascii)
    console.pending.append(cp437TextToAscii(bytes));
  else
    console.pending.append(bytes);
  if (console.immediate || console.pending.size() >= kBlock)
    flush(console);
}

void flush(Console& console) {
  if (console.sink == ConsoleSink::memory || console.pending.empty())
    return;
  writeAll(console.fd, console.pending);
  console.pending.clear();
}

void writeError(std::string_view bytes) {
  writeAll(STDERR_FILENO, bytes);
}

} // namespace qb
