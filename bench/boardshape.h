// The layout of the synthetic boards that genboard writes and the floors and the
// runner rely on. Everything here is the benchmark's own convention.
#pragma once

#include <string>
#include <string_view>

namespace qb::bench {

// Areas 0 .. areas-1; area 1 is the netmail area (MAIL.SYS names its directory) when
// there are two areas or more.
inline constexpr int kNetmailArea = 1;
// The caller's mail and the general mail lie in the first ten areas only, so that a
// caller's notice is the same on every board of ten areas or more.
inline constexpr int kNoticeAreas = 10;

// The board's own spelling of a message directory (SYSTEMnn.BBS, MAIL.SYS) and its
// spelling on disk: upper case, as a DOS program makes it.
inline std::string directoryText(int area) {
  return area == kNetmailArea ? "MSGS\\NET\\"
                              : "MSGS\\AREA" + std::to_string(area) + "\\";
}
inline std::string directoryOnDisk(int area) {
  return area == kNetmailArea ? "MSGS/NET/" : "MSGS/AREA" + std::to_string(area) + "/";
}
// Even areas hold N.MSG, odd areas n.msg: both are found on DOS boards.
inline std::string_view messageExtension(int area) {
  return area % 2 == 0 ? ".MSG" : ".msg";
}
inline constexpr std::string_view kTitleFile = "DIR.BBS";

// Files of the benchmark beside the board's own.
inline constexpr std::string_view kShapeFile = "BOARD.SHAPE"; // what genboard made
inline constexpr std::string_view kLogonFile = "LOGON.DAT"; // QUILLBOX.DAT of the caller

// Names the configuration's rules act on.
inline constexpr std::string_view kSysop = "Sysop";
inline constexpr std::string_view kMovedName = "Mary Jones";  // netmail ... MOVE
inline constexpr std::string_view kKeptName = "Bob Wilson";   // netmail ... KEEP
inline constexpr std::string_view kWatchedName = "Help Desk"; // alert Sysop,Help Desk
inline constexpr std::string_view kEverybody = "All";         // general Sysop,All
// The second alias pair's name: a message to it is switched to kSysop, and its header
// rewritten (the first pair gives kSysop this name, the second gives it back).
inline constexpr std::string_view kAliasedName = "The Sysop";

} // namespace qb::bench
