#include "quillnote/notice.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "board/createdfiles.h"
#include "board/diagnostics.h"
#include "board/filesource.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/file.h"
#include "records/fatal.h"
#include "records/text.h"
#include "records/version.h"

namespace qb {
namespace {

const char* fileNameOf(NoticeStyle style) {
  return style == NoticeStyle::colour ? "QUILLBOX.GBS" : "QUILLBOX.BBS";
}

const char* boardNameOf(NoticeStyle style) {
  return style == NoticeStyle::colour ? "quillbox.gbs" : "quillbox.bbs";
}

// The run ends without a notice of an earlier caller left, whatever failed.
[[noreturn]] void failedNotice(BoardFiles& files, NoticeStyle style,
                               const std::string& hostPath, const Error& error) {
  std::string detail = fileProblem(fileNameOf(style), hostPath, error);
  if (auto stuck = removeOldNotices(files)) {
    fatal(formatText("\nCould not write %s, and could not remove %s of the last "
                     "logon.  Abort!\n\n",
                     fileNameOf(style), fileNameOf(stuck->style)),
          detail);
  }
  fatal(formatText("\nCould not write %s; no notice of an earlier caller is left.  "
                   "Abort!\n\n",
                   fileNameOf(style)),
        detail);
}

Replacement replaceNotice(BoardFiles& files, const QuillnoteState& state,
                          NoticeStyle style, std::string_view text) {
  auto at = static_cast<size_t>(style);
  const std::string& path = state.noticePaths[at];
  auto notice = Replacement::begin(path, state.noticeOwnership[at]);
  if (!notice)
    failedNotice(files, style, path, notice.error());
  Status written = notice->write(asBytes(toDosText(text)));
  if (written)
    written = notice->finish();
  if (!written)
    failedNotice(files, style, notice->targetPath(), written.error());
  return std::move(*notice);
}

} // namespace

Replacement writeNotice(Console& console, BoardFiles& files,
                        const QuillnoteState& state) {
  std::string text = noticeText(NoticeStyle::plain, console, files, state.mail);
  return replaceNotice(files, state, NoticeStyle::plain, text);
}

Replacement writeColourNotice(Console& console, BoardFiles& files,
                              const QuillnoteState& state) {
  std::string text = noticeText(NoticeStyle::colour, console, files, state.mail);
  return replaceNotice(files, state, NoticeStyle::colour, text);
}

void findNoticePaths(BoardFiles& files, QuillnoteState& state) {
  for (NoticeStyle style : {NoticeStyle::plain, NoticeStyle::colour}) {
    auto at = static_cast<size_t>(style);
    state.noticePaths[at] = pathForCreate(files, boardFileName(files, fileNameOf(style)));
    state.noticeOwnership[at] = ownershipOf(state.noticePaths[at]);
  }
}

std::optional<NoticeRemovalFailure> removeOldNotices(BoardFiles& files) {
  // One notice that cannot go does not keep the other: each is tried.
  std::optional<NoticeRemovalFailure> stuck;
  for (NoticeStyle style : {NoticeStyle::plain, NoticeStyle::colour}) {
    auto existing = findExisting(files, boardNameOf(style));
    if (!existing)
      continue;
    // A link to the notice stays a link: the file it points to goes, but only a
    // regular file. What is not a file (a directory in the way) is no notice to
    // remove.
    auto target = replaceableFile(*existing);
    if (!target) {
      stuck = stuck.value_or(NoticeRemovalFailure{style, target.error()});
      continue;
    }
    if (Status removed = removeHostFile(*target);
        !removed && !removed.error().is(std::errc::no_such_file_or_directory) &&
        !removed.error().is(std::errc::is_a_directory)) {
      stuck = stuck.value_or(NoticeRemovalFailure{style, removed.error()});
      continue;
    }
    noteRemoved(files, *existing);
  }
  if (Status synced = syncHostDirectory("."); !synced && !stuck)
    stuck = NoticeRemovalFailure{NoticeStyle::plain, synced.error()};
  return stuck;
}

void commitNotice(BoardFiles& files, Replacement& notice, NoticeStyle style) {
  if (Status committed = notice.commit(); !committed)
    failedNotice(files, style, notice.targetPath(), committed.error());
  noteCreated(files, notice.targetPath());
}

} // namespace qb
