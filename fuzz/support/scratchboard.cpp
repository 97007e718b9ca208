#include "fuzz/support/scratchboard.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace qb::fuzz {
namespace {

namespace fs = std::filesystem;

fs::path scratchParent() {
  std::error_code error;
  if (fs::is_directory("/dev/shm", error))
    return "/dev/shm";
  return fs::temp_directory_path();
}

// A fresh directory of a name no other process uses: several replays run at once.
fs::path makeScratchDirectory(std::string_view target) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  fs::path parent = scratchParent();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = parent / ("quillbox-fuzz-" + std::string(target) + "-" +
                                   std::to_string(random() % 1000000000));
    std::error_code error;
    if (fs::create_directory(candidate, error))
      return candidate;
  }
  std::fprintf(stderr, "fuzz: could not make a scratch directory in %s\n",
               parent.c_str());
  std::abort();
}

bool holdsAlready(const fs::path& path, std::span<const uint8_t> bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::string held((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  return held.size() == bytes.size() &&
         std::equal(held.begin(), held.end(), bytes.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

} // namespace

ScratchBoard::ScratchBoard(std::string_view target)
    : root_(makeScratchDirectory(target)) {}

ScratchBoard::~ScratchBoard() {
  std::error_code error;
  fs::remove_all(root_, error);
}

void ScratchBoard::put(std::string_view relative, std::span<const uint8_t> bytes) {
  fs::path path = root_ / relative;
  if (holdsAlready(path, bytes))
    return;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  require(static_cast<bool>(out.flush()), "the scratch board takes its files");
}

void ScratchBoard::put(std::string_view relative, std::string_view text) {
  put(relative, asBytes(text));
}

void ScratchBoard::remove(std::string_view relative) {
  std::error_code error;
  fs::remove(root_ / relative, error);
}

void ScratchBoard::prune(std::string_view directory,
                         std::initializer_list<std::string_view> keep) {
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(root_ / directory, error)) {
    std::string name = entry.path().filename().string();
    bool kept = false;
    for (std::string_view wanted : keep)
      kept = kept || name == wanted;
    if (!kept)
      fs::remove_all(entry.path(), error);
  }
}

InBoard::InBoard(const ScratchBoard& board) : previous_(fs::current_path()) {
  fs::current_path(board.root());
}

InBoard::~InBoard() {
  std::error_code error;
  fs::current_path(previous_, error);
}

void require(bool holds, const char* property) {
  if (holds)
    return;
  std::fprintf(stderr, "fuzz: this does not hold: %s\n", property);
  std::abort();
}

std::string_view textOf(const uint8_t* data, size_t size) {
  return size == 0 ? std::string_view{}
                   : std::string_view(reinterpret_cast<const char*>(data), size);
}

ControlFile twoAreaControl(int16_t localArea, int16_t netmailArea) {
  ControlFile control;
  auto& list = control.header.areaList;
  list[0] = localArea;
  list[1] = netmailArea;
  list[2] = kAreaListEnd;
  control.areas[0].msgPath.set(kLocalPath);
  control.areas[1].msgPath.set(kNetmailPath);
  control.areas[1].areaType = kAreaMatrix;
  return control;
}

std::string messageBytes(const MessageHeader& header, std::string_view text) {
  auto head = encodeMessageHeader(header);
  return std::string(head.begin(), head.end()) + std::string(text);
}

MessageHeader messageHeader(std::string_view from, std::string_view to,
                            uint16_t attribute) {
  MessageHeader header;
  header.fromName.set(from);
  header.toName.set(to);
  header.subject.set("Fuzzing");
  header.dateText.set("22 Dec 26  01:00:00");
  header.attribute = attribute;
  return header;
}

std::string areaDefinitionBytes(std::string_view msgPath, uint16_t areaType) {
  auto bytes = encodeBoardAreaRecord({std::string(msgPath), areaType});
  return std::string(bytes.begin(), bytes.end());
}

std::string mailSysBytes(std::string_view netmailPath, int16_t net, int16_t node) {
  MailSysRecord record;
  record.netmailPath = netmailPath;
  record.ownNet = net;
  record.ownNode = node;
  auto bytes = encodeMailSysRecord(record);
  return std::string(bytes.begin(), bytes.end());
}

} // namespace qb::fuzz
