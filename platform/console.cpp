#include "platform/console.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <time.h>
#include <unistd.h>

#include "platform/descriptor.h"
#include "platform/interrupt.h"

namespace qb {
namespace {

constexpr size_t kBlock = 8192;

// Progress held back from a terminal (writeProgress). It is static storage, since the
// interrupt handler writes it out before its own lines: a terminal still gets every
// byte that was written before Ctrl-C.
constexpr size_t kHeldSize = 4096;
char gHeld[kHeldSize];
std::atomic<size_t> gHeldLength{0};
int gHeldFd = -1;

int64_t steadyNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::string shownText(const Console& console, std::string_view bytes) {
  if (console.utf8)
    return cp437TextToUtf8(bytes);
  if (console.ascii)
    return cp437TextToAscii(bytes);
  return std::string(bytes);
}

// The held progress of another console, or of this one when nothing follows it. Its
// length is cleared before the bytes are written, so that the interrupt handler never
// writes them a second time.
void handOverHeld() {
  size_t length = gHeldLength.load();
  if (length == 0)
    return;
  std::string held(gHeld, length);
  gHeldLength.store(0);
  // Like every console write, unchecked: a closed terminal does not stop the run.
  writeAll(gHeldFd, held);
}

} // namespace

bool localeUsesUtf8() {
  // The terminal's character set is the locale's; nothing else of it is used.
  if (!std::setlocale(LC_CTYPE, ""))
    return false;
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = codeset &&
              (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");
  return utf8;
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
  console.terminal = isatty(STDOUT_FILENO) == 1;
  console.utf8 = console.terminal && localeUsesUtf8();
  // Bytes above 0x7F that a terminal cannot read as its own characters would be
  // taken as parts of other ones, and the columns after them would slip.
  console.ascii = console.terminal && !console.utf8;
  return console;
}

Console memoryConsole() {
  Console console;
  console.sink = ConsoleSink::memory;
  return console;
}

void write(Console& console, std::string_view bytes) {
  if (console.keepsScreen)
    feedScreen(console.screen, bytes);
  writeTransient(console, bytes);
}

void writeTransient(Console& console, std::string_view bytes) {
  if (console.sink == ConsoleSink::memory) {
    console.captured.append(bytes);
    return;
  }
  // Bytes shown as they are (a file, a pipe) go in without a copy of their own: the
  // scan writes a few for each message.
  if (console.utf8 || console.ascii)
    console.pending.append(shownText(console, bytes));
  else
    console.pending.append(bytes);
  if (console.terminal || console.pending.size() >= kBlock)
    flush(console);
}

void writeProgress(Console& console, std::string_view bytes) {
  if (console.sink == ConsoleSink::memory || !console.terminal) {
    write(console, bytes);
    return;
  }
  std::string text = shownText(console, bytes);
  size_t length = gHeldLength.load();
  if (gHeldFd != console.fd || length + text.size() > kHeldSize) {
    handOverHeld();
    length = 0;
    gHeldFd = console.fd;
    setInterruptHeldOutput(gHeldFd, gHeld, &gHeldLength);
  }
  if (text.size() > kHeldSize) {
    writeAll(console.fd, text); // unchecked, as every console write
    return;
  }
  std::copy_n(text.data(), text.size(), gHeld + length);
  gHeldLength.store(length + text.size());
  if (steadyNow() - console.lastFlush >= kProgressInterval)
    flush(console);
}

void redrawScreen(Console& console) {
  writeTransient(console, screenDrawing(console.screen));
}

void flush(Console& console) {
  if (console.sink == ConsoleSink::memory)
    return;
  if (console.terminal) {
    // The held progress goes out in the same write, in front of what came after it.
    size_t length = gHeldLength.load();
    if (length > 0 && gHeldFd == console.fd) {
      console.pending.insert(0, gHeld, length);
      gHeldLength.store(0);
    }
    handOverHeld();
    console.lastFlush = steadyNow();
  }
  if (console.pending.empty())
    return;
  // A closed console is no reason to stop the run: what it did not take is lost.
  writeAll(console.fd, console.pending);
  console.pending.clear();
}

void writeError(std::string_view bytes) {
  // An error stream that takes nothing leaves the run nowhere else to say so.
  writeAll(STDERR_FILENO, bytes);
}

} // namespace qb
