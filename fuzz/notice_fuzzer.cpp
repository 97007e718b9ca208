// The sysop's texts through the notice writer: the bytes stand as an area's DIR.BBS,
// as the headline texts MAILHEAD.BBS and MAILHEAD.GBS and as the no-mail text
// NOMAIL.BBS, and both notices are composed in every format that reads them.
#include <memory>

#include "board/noticetext.h"
#include "fuzz/support/scratchboard.h"
#include "platform/boardfiles.h"
#include "platform/console.h"

namespace {

qb::fuzz::ScratchBoard& board() {
  static qb::fuzz::ScratchBoard scratch("notice");
  return scratch;
}

std::unique_ptr<qb::NoticeMail> noticeState() {
  auto state = std::make_unique<qb::NoticeMail>();
  qb::ControlHeader& header = state->header;
  header.areaList[0] = 3;
  header.areaList[1] = qb::kAreaListEnd;
  header.mailText.set("MAILHEAD");
  header.nomailText.set("NOMAIL");
  header.linkText.set("MAINMENU");
  header.showCopyright = 1;
  header.coloursConfigured = 1;
  for (size_t i = 0; i < header.colourPairs.size(); ++i)
    header.colourPairs[i] = {static_cast<int16_t>(i % 2), static_cast<int16_t>(31 + i)};
  state->areas[0].msgPath.set("MSGS\\ECHO\\");
  // Nine entries in area 3: the third format continues its line after the eighth.
  state->table.counts[3] = 9;
  for (uint16_t number = 1; number <= 9; ++number)
    state->table.entries.push_back(
        {number, static_cast<uint16_t>(number % 4 == 0 ? 5 : 0)});
  return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  for (std::string_view name :
       {"MSGS/ECHO/DIR.BBS", "MAILHEAD.BBS", "MAILHEAD.GBS", "NOMAIL.BBS"})
    board().put(name, bytes);
  qb::fuzz::InBoard here(board());
  static const std::unique_ptr<qb::NoticeMail> state = noticeState();
  qb::Console console = qb::memoryConsole();
  qb::BoardFiles files;
  state->callerFound = true;
  for (uint8_t format : {2, 3}) {
    state->header.noticeFormat = format;
    for (qb::NoticeStyle style : {qb::NoticeStyle::plain, qb::NoticeStyle::colour})
      qb::noticeText(style, console, files, *state);
  }
  state->callerFound = false;
  qb::noticeText(qb::NoticeStyle::colour, console, files, *state);
  qb::fuzz::require(qb::areaTitle(files, "MSGS\\ECHO\\").size() <= 79,
                    "an area's title is at most 79 characters");
  return 0;
}
