#include "platform/keys.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/terminal.h"

namespace qb {
namespace {

// How long the bytes after an ESC may take to arrive before the ESC counts alone. A
// terminal sends a whole sequence in one write, so this only has to cover the pipe.
constexpr int kEscapeWaitMs = 50;

bool waitForInput(int fd, int milliseconds) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int n = poll(&p, 1, milliseconds);
    if (n < 0 && errno == EINTR)
      continue;
    return n > 0;
  }
}

// Reads what the terminal has; false at its end (hang-up) or on an error.
bool readSome(Keyboard& keyboard) {
  uint8_t buffer[64];
  for (;;) {
    ssize_t n = ::read(keyboard.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    keyboard.raw.insert(keyboard.raw.end(), buffer, buffer + n);
    return true;
  }
}

void deliver(Keyboard& keyboard, const DecodedKey& key) {
  keyboard.raw.erase(keyboard.raw.begin(),
                     keyboard.raw.begin() + static_cast<std::ptrdiff_t>(key.consumed));
  for (size_t i = 0; i < key.count; ++i)
    keyboard.ready.push_back(key.bytes[i]);
}

enum class Fill { key, resized, ended };

// Waits for the terminal's bytes and, when `watchResize`, for a change of the window's
// size. True for a change.
bool waitForTerminal(const Keyboard& keyboard, bool watchResize) {
  pollfd p[2] = {{keyboard.fd, POLLIN, 0}, {keyboard.resizeFd, POLLIN, 0}};
  nfds_t count = watchResize && keyboard.resizeFd >= 0 ? 2 : 1;
  for (;;) {
    int n = poll(p, count, -1);
    if (n < 0 && errno == EINTR)
      continue;
    // A failed wait is left to the read, which tells the end from the error.
    return n > 0 && count == 2 && (p[1].revents & POLLIN) != 0;
  }
}

// Decodes terminal bytes until at least one key byte is ready.
Fill fillFromTerminal(Keyboard& keyboard, bool watchResize) {
  while (keyboard.ready.empty()) {
    if (keyboard.raw.empty()) {
      if (waitForTerminal(keyboard, watchResize)) {
        drainResizes(keyboard.resizeFd);
        return Fill::resized;
      }
      if (!readSome(keyboard))
        return Fill::ended;
      continue;
    }
    DecodedKey key = decodeTerminalKey(keyboard.raw, keyboard.eraseByte, keyboard.utf8);
    if (key.status == KeyDecode::partial) {
      if (waitForInput(keyboard.fd, kEscapeWaitMs) && readSome(keyboard))
        continue;
      key = decodeAfterWait(keyboard.raw);
    }
    deliver(keyboard, key);
  }
  return Fill::key;
}

std::optional<uint8_t> readStreamByte(Keyboard& keyboard) {
  uint8_t byte = 0;
  for (;;) {
    ssize_t n = ::read(keyboard.fd, &byte, 1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return std::nullopt;
    return byte;
  }
}

} // namespace

Keyboard standardKeyboard(uint8_t eraseByte, int resizeFd) {
  Keyboard keyboard;
  keyboard.fd = STDIN_FILENO;
  keyboard.source = isatty(STDIN_FILENO) == 1 ? KeySource::terminal : KeySource::stream;
  keyboard.eraseByte = eraseByte;
  keyboard.utf8 = keyboard.source == KeySource::terminal && localeUsesUtf8();
  keyboard.resizeFd = resizeFd;
  return keyboard;
}

Keyboard scriptKeyboard(std::string_view keys) {
  Keyboard keyboard;
  keyboard.source = KeySource::script;
  keyboard.fd = -1;
  keyboard.script = std::string(keys);
  return keyboard;
}

std::optional<uint8_t> readKeyByte(Keyboard& keyboard) {
  if (keyboard.ended)
    return std::nullopt;
  std::optional<uint8_t> byte;
  switch (keyboard.source) {
  case KeySource::script:
    if (keyboard.scriptAt < keyboard.script.size())
      byte = static_cast<uint8_t>(keyboard.script[keyboard.scriptAt++]);
    break;
  case KeySource::stream:
    byte = readStreamByte(keyboard);
    break;
  case KeySource::terminal:
    if (fillFromTerminal(keyboard, false) == Fill::key) {
      byte = keyboard.ready.front();
      keyboard.ready.pop_front();
    }
    break;
  }
  if (!byte)
    keyboard.ended = true;
  return byte;
}

bool waitForKey(Keyboard& keyboard) {
  if (keyboard.source != KeySource::terminal || keyboard.ended)
    return true;
  switch (fillFromTerminal(keyboard, true)) {
  case Fill::resized:
    return false;
  case Fill::ended:
    keyboard.ended = true;
    return true;
  case Fill::key:
    return true;
  }
  return true;
}

bool typesCp437(const Keyboard& keyboard) {
  return keyboard.source == KeySource::terminal && keyboard.utf8;
}

} // namespace qb
