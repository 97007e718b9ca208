// A tiny board in a scratch directory for the fuzz targets whose reader takes its bytes
// from the board's files. Each target makes one when its first input comes and keeps
// it for every input after: an input rewrites only the files whose bytes it changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "records/boardrecords.h"
#include "records/controlcodec.h"

namespace qb::fuzz {

class ScratchBoard {
public:
  // Made under /dev/shm when there is one, so that no input reaches a disk; removed
  // again when the process ends normally.
  explicit ScratchBoard(std::string_view target);
  ~ScratchBoard();
  ScratchBoard(const ScratchBoard&) = delete;
  ScratchBoard& operator=(const ScratchBoard&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Makes a file of the board hold exactly `bytes`; a file that holds them already is
  // left untouched. Missing directories are made.
  void put(std::string_view relative, std::span<const uint8_t> bytes);
  void put(std::string_view relative, std::string_view text);
  void remove(std::string_view relative);
  // Removes every file of a board directory whose name is not among `keep`.
  void prune(std::string_view directory, std::initializer_list<std::string_view> keep);

private:
  std::filesystem::path root_;
};

// The board as the current directory for the length of one input, since the programs
// name the board's files relative to it; the previous directory comes back after, so
// that libFuzzer's own relative paths keep their meaning.
class InBoard {
public:
  explicit InBoard(const ScratchBoard& board);
  ~InBoard();
  InBoard(const InBoard&) = delete;
  InBoard& operator=(const InBoard&) = delete;

private:
  std::filesystem::path previous_;
};

// Ends the process with a report when a property of a reader does not hold: libFuzzer
// and the replay driver both count that as a finding.
void require(bool holds, const char* property);

std::string_view textOf(const uint8_t* data, size_t size);

// The directories of the tiny boards: a local area and the netmail area.
inline constexpr std::string_view kLocalPath = "MSGS\\MAIN\\";
inline constexpr std::string_view kNetmailPath = "MSGS\\NET\\";

// QUILLBOX.CTL's table as compile leaves it for a tiny board: the local area, then
// the netmail area (a matrix area), numbered as given; no rules, no users.
ControlFile twoAreaControl(int16_t localArea, int16_t netmailArea);

// The board's records as the fixtures need them.
std::string messageBytes(const MessageHeader& header, std::string_view text);
MessageHeader messageHeader(std::string_view from, std::string_view to,
                            uint16_t attribute = 0);
std::string areaDefinitionBytes(std::string_view msgPath, uint16_t areaType = 0);
std::string mailSysBytes(std::string_view netmailPath, int16_t net, int16_t node);

} // namespace qb::fuzz
