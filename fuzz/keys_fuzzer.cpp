// What a terminal sends, through the key decoder: first the decoder itself over the
// buffer, then the editor's terminal keyboard reading the same bytes from a file. The
// first byte is the terminal's erase character; the second says, by its lowest bit,
// whether the terminal sends UTF-8.
#include <cstdio>
#include <memory>

#include "fuzz/support/scratchboard.h"
#include "platform/keys.h"

namespace {

qb::fuzz::ScratchBoard& board() {
  static qb::fuzz::ScratchBoard scratch("keys");
  return scratch;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Every step takes at least one byte and no more than there are, and gives one key
// byte or the two of a cursor or function key.
void decodeAll(std::span<const uint8_t> bytes, uint8_t eraseByte, bool utf8) {
  while (!bytes.empty()) {
    qb::DecodedKey key = qb::decodeTerminalKey(bytes, eraseByte, utf8);
    if (key.status == qb::KeyDecode::partial)
      key = qb::decodeAfterWait(bytes);
    qb::fuzz::require(key.status != qb::KeyDecode::partial && key.consumed >= 1 &&
                          key.consumed <= bytes.size(),
                      "each decoded key takes bytes that the buffer holds");
    qb::fuzz::require(key.status != qb::KeyDecode::complete || key.count == 1 ||
                          (key.count == 2 && key.bytes[0] == 0),
                      "a key is one byte or a 0x00 and its scan code");
    bytes = bytes.subspan(key.consumed);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  uint8_t eraseByte = data[0];
  bool utf8 = (data[1] & 1) != 0;
  std::span<const uint8_t> sent(data + 2, size - 2);
  decodeAll(sent, eraseByte, utf8);

  board().put("keys", sent);
  std::unique_ptr<std::FILE, FileCloser> file(
      std::fopen((board().root() / "keys").c_str(), "rb"));
  qb::fuzz::require(file != nullptr, "the scratch file opens");
  qb::Keyboard keyboard;
  keyboard.source = qb::KeySource::terminal;
  keyboard.fd = fileno(file.get());
  keyboard.eraseByte = eraseByte;
  keyboard.utf8 = utf8;
  size_t delivered = 0;
  while (qb::readKeyByte(keyboard))
    ++delivered;
  qb::fuzz::require(delivered <= 2 * sent.size(),
                    "the keyboard gives at most two key bytes for each byte sent");
  return 0;
}
