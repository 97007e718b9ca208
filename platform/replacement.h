// A file replaced whole: written beside the old one under a temporary name, pushed to
// disk and renamed over it, so that a crash, a full disk or an interrupt leaves either
// the old file or the new one, never a torn one.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/file.h"

namespace qb {

class Replacement {
public:
  // Starts the replacement of `targetHostPath`; empty when the temporary file cannot
  // be created.
  static std::optional<Replacement> begin(const std::string& targetHostPath);

  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&&) = delete;
  Replacement(const Replacement&) = delete;
  ~Replacement(); // removes the temporary file unless committed

  bool write(std::span<const uint8_t> bytes);
  // Syncs and renames over the target. False leaves the old file as it was.
  bool commit();
  const std::string& targetPath() const { return targetPath_; }

private:
  Replacement(File file, std::string tempPath, std::string targetPath);
  File file_;
  std::string tempPath_;
  std::string targetPath_;
  bool ok_ = true;
  bool done_ = false;
};

} // namespace qb
