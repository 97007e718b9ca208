// The two rules of the scan that change stored messages: alias switching and netmail
// forwarding. Both work on the message whose header the scan has in hand, its file
// open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/messagefile.h"
#include "records/bytes.h"

namespace qb {

class File;
struct MessageHeader;
struct QuillboxState;

// Puts the alias pair's own name into `header`'s addressee, as the pairs that follow
// see it, and says so on the console. The file is written once the pairs are through
// (writeSwitchedHeader).
void switchAlias(QuillboxState& state, MessageHeader& header, size_t pairIndex);

// Rewrites at the start of the open file `sourceName` the header that alias switching
// made (`header`) of `asRead`, the header as it was read (`extent`: whether the file held
// all of it), and leaves the file right behind the header. A chain of pairs is one write;
// a header that the pairs gave back as it stands in the file is not written at all.
void writeSwitchedHeader(QuillboxState& state, File& message, const MessageHeader& header,
                         const MessageHeader& asRead, HeaderExtent extent,
                         std::string_view sourceName);

// Forwards the message whose header is `header` by a netmail rule: writes a copy into
// the netmail directory and deletes the source (a rule with move) or marks it received
// and notes where it went; once the copy is written, `header` is the copy's. True when
// the source was deleted. Out of an echo area nothing is
// forwarded and the file stays open; otherwise it is closed on return. When the copy
// cannot be written completely the source is left as it was, and false is returned.
// The copy never replaces a file: it takes the first free number above the netmail
// directory's highest (see createNumberedFile).
bool forwardNetmail(QuillboxState& state, File& message, MessageHeader& header,
                    size_t ruleIndex, std::string_view sourceName, size_t areaIndex);

// The copy's text: the source text cut into pieces (after each line feed, after 99
// bytes, at the end) with every piece written up to its first NUL.
std::string forwardedText(std::string_view sourceText);

// Where a forwarded copy comes from (this system) and goes to (the rule's node).
struct CopyRoute {
  int16_t ownNet = 0;
  int16_t ownNode = 0;
  int16_t destNet = 0;
  int16_t destNode = 0;
};

// The copy's text with nothing left in it that addresses it elsewhere, for mail
// processors that route by the text's kludge lines rather than the header:
// - a leading "AREA:" line (a tosser's stored echomail) is dropped;
// - ^AINTL names the route's two nodes, in the zone where the source arrived (the
//   first zone of its INTL); an INTL without a zone is dropped;
// - ^AFMPT and ^ATOPT are dropped: this system and the rule's destination are nodes;
// - ^AMSGID names this system with a serial made from the source's MSGID (its
//   CRC-32), so that a copy sent twice is one message to a dupe check, and a copy is
//   never taken for its source. Its zone is the INTL's, else that of the source's
//   MSGID address (mail without INTL stays in one zone), else none.
// Every other byte stays as it was, line ends included.
std::string readdressedText(std::string_view text, const CopyRoute& route);

} // namespace qb
