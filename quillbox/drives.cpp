#include "quillbox/drives.h"

#include "board/diagnostics.h"
#include "platform/boardfiles.h"
#include "quillbox/state.h"
#include "records/text.h"

namespace qb {

void checkDrive(QuillboxState& state, std::string_view boardText, std::string_view what) {
  auto drive = unmappedDrive(state.files, boardText);
  if (!drive || state.warnedDrives.find(*drive) != std::string::npos)
    return;
  state.warnedDrives += *drive;
  char entry = static_cast<char>(*drive - 'A' + 'a');
  warn(state.diagnostics,
       formatText("drive %c: is not mapped (no entry drive_%c in the board's directory): "
                  "%.*s %s is read as %s",
                  *drive, entry, static_cast<int>(what.size()), what.data(),
                  shownText(boardText).c_str(),
                  shownText(hostPathOf(state.files, boardText)).c_str()));
}

void checkConfiguredDrives(QuillboxState& state) {
  const ControlHeader& header = state.control.header;
  checkDrive(state, header.userFilePath.text(), "the user file");
  checkDrive(state, header.mailText.text(), "the mail text");
  checkDrive(state, header.nomailText.text(), "the nomail text");
}

void checkAreaDrives(QuillboxState& state) {
  const ControlFile& control = state.control;
  size_t areas = areaCount(control.header.areaList).value_or(0);
  for (size_t i = 0; i < areas; ++i)
    checkDrive(state, control.areas[i].msgPath.text(),
               formatText("area %d's message directory", control.header.areaList[i]));
  checkDrive(state, state.mailSys.netmailPath, "MAIL.SYS's netmail directory");
}

} // namespace qb
