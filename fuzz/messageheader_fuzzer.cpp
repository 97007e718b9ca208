// A stored message's header through its codec alone, which links nothing but the
// records: every one of its 190 bytes is a field, so what the decoder reads the
// encoder gives back byte for byte, whatever the bytes are; a file shorter than the
// header reads as if zeros followed it.
#include <algorithm>

#include "fuzz/support/scratchboard.h"
#include "records/messageheader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  qb::MessageHeader header = qb::decodeMessageHeader(bytes);
  auto encoded = qb::encodeMessageHeader(header);
  size_t held = std::min(size, qb::MessageHeader::kSize);
  qb::fuzz::require(std::equal(encoded.begin(), encoded.begin() + held, data) &&
                        std::all_of(encoded.begin() + held, encoded.end(),
                                    [](uint8_t b) { return b == 0; }),
                    "a header is encoded as the bytes it was decoded from");
  qb::fuzz::require(qb::decodeMessageHeader(encoded) == header,
                    "an encoded header decodes to itself");
  qb::messageNumberOf(qb::fuzz::textOf(data, size));
  return 0;
}
