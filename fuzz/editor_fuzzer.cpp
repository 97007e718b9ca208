// The bytes as the keys typed into the editor, over a tiny board: area 0 a local area
// of three messages with a gap, area 1 a matrix area of one. Every command can reach
// the files: edits, bit toggles, Move, Zap, the viewer and Print (which finds no
// spooler here). The board is put back before each input.
#include <cstdlib>

#include "records/fatal.h"

#include "editor/editor.h"
#include "fuzz/support/scratchboard.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace {

struct EditorBoard {
  qb::fuzz::ScratchBoard scratch{"editor"};
  std::string local1 = qb::fuzz::messageBytes(
      qb::fuzz::messageHeader("Mary Jones", "All"), "First line\r\nSecond line\r\n");
  std::string local2 = qb::fuzz::messageBytes(
      qb::fuzz::messageHeader("Bob Wilson", "Mary Jones", qb::kAttrPrivate),
      std::string(300, 'x') + "\r\n" + std::string(30, '\n'));
  std::string local4 = qb::fuzz::messageBytes(
      qb::fuzz::messageHeader("John Smith", "Quentin Parr", qb::kAttrReceived), "Short");
  std::string netmail1 = qb::fuzz::messageBytes(
      qb::fuzz::messageHeader("Quentin Parr", "John Smith", qb::kAttrCrash),
      std::string_view("Net\0text\r\n", 10));

  EditorBoard() {
    // Print starts the spooler from the PATH: none is there, so nothing is printed.
    std::filesystem::create_directories(scratch.root() / "bin");
    setenv("PATH", (scratch.root() / "bin").c_str(), 1);
    scratch.put("SYSTEM.BBS", qb::fuzz::areaDefinitionBytes(qb::fuzz::kLocalPath));
    scratch.put("SYSTEM1.BBS",
                qb::fuzz::areaDefinitionBytes(qb::fuzz::kNetmailPath, qb::kAreaMatrix));
  }

  void restore() {
    scratch.prune("MSGS/MAIN", {"1.msg", "2.msg", "4.msg"});
    scratch.prune("MSGS/NET", {"1.msg"});
    scratch.put("MSGS/MAIN/1.msg", local1);
    scratch.put("MSGS/MAIN/2.msg", local2);
    scratch.put("MSGS/MAIN/4.msg", local4);
    scratch.put("MSGS/NET/1.msg", netmail1);
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EditorBoard board;
  board.restore();
  qb::fuzz::InBoard here(board.scratch);
  qb::Console console = qb::memoryConsole();
  qb::BoardFiles files;
  qb::Keyboard keyboard = qb::scriptKeyboard(qb::fuzz::textOf(data, size));
  try {
    qb::runEditorWith(console, files, keyboard);
  } catch (const qb::RunEnd&) {
    // the editor's own fatal end
  }
  return 0;
}
