#include "quillnote/run.h"

#include <optional>

#include "platform/boardfiles.h"
#include "platform/console.h"
#include "quillnote/callermail.h"
#include "quillnote/notice.h"

namespace qb {

int runQuillnote(Console& console) {
  write(console, std::string(clearScreenText(console)) + "\n");
  write(console, "Quillbox 2.06!  The mail notice of the logon\n");
  write(console, "Looking up the messages that wait for the caller.\n");

  BoardFiles files;
  QuillnoteState state;
  readControlAreas(files, state.header, state.areas);
  bool found = findCallerMail(console, files, state);
  if (found)
    buildAreaMailTable(state);

  // Both notices are written in full before either replaces its old file: a failure
  // leaves the caller the notices of the previous logon, not half of a new pair.
  Replacement plain = writeNotice(console, files, state, found);
  std::optional<Replacement> colour;
  if (state.header.coloursConfigured != 0)
    colour.emplace(writeColourNotice(console, files, state, found));
  commitNotice(plain, NoticeStyle::plain);
  if (colour)
    commitNotice(*colour, NoticeStyle::colour);
  return 0;
}

} // namespace qb
