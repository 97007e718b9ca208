#include "platform/numberedfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/boardfiles.h"
#include "platform/temporaries.h"

namespace qb {
namespace {

std::string withCase(std::string name, bool upper) {
  for (char& c : name) {
    if (upper && c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// Whether a file under this name may appear in another letter case since the
// directory was read: the board's own programs write names in upper case, Linux tools
// often in lower case. Both spellings are looked at afresh.
bool otherCaseExists(const std::string& hostPath) {
  std::string name = hostPath.substr(hostPath.rfind('/') + 1);
  std::string prefix = hostPath.substr(0, hostPath.size() - name.size());
  for (bool upper : {true, false}) {
    std::string spelled = withCase(name, upper);
    if (spelled != name && hostEntryExists(prefix + spelled))
      return true;
  }
  return false;
}

// Gives the temporary its name, failing with EEXIST when the name is taken. A file
// system without hard links (a FAT partition) takes a rename that refuses to replace;
// the temporary is then gone as well.
bool linkUnderName(const std::string& temp, const std::string& path) {
  if (link(temp.c_str(), path.c_str()) == 0)
    return true;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
    return false;
  return renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
}

} // namespace

Result<NumberedFile>
createNumberedFile(BoardFiles& files, std::span<const uint8_t> bytes, uint32_t first,
                   uint32_t last,
                   const std::function<std::string(uint32_t)>& boardNameFor) {
  if (first > last)
    return errorOf(std::errc::file_exists, pathForCreate(files, boardNameFor(first)));
  std::string firstPath = pathForCreate(files, boardNameFor(first));
  // The copy's own names are never followed (link and O_EXCL refuse a link there like
  // any name that is taken); a drive_x link on the way to them may be refused.
  if (auto refusal = driveRefusal(files, firstPath))
    return *refusal;
  auto temp = createTemporaryFile(hostDirectoryOf(firstPath));
  if (!temp)
    return temp.error().at(firstPath);
  // The unlinks of the temporary below go unchecked: each is the cleanup of a path that
  // has failed already or is done, and a temporary that outlives one is a dot name that
  // the next run's sweep removes.
  Status written = temp->file.write(bytes);
  if (written)
    written = temp->file.sync();
  if (written)
    written = temp->file.close();
  if (!written) {
    unlink(temp->hostPath.c_str());
    return written.error().at(firstPath);
  }
  for (uint32_t number = first; number <= last; ++number) {
    std::string path =
        number == first ? firstPath : pathForCreate(files, boardNameFor(number));
    if (otherCaseExists(path))
      continue;
    if (!linkUnderName(temp->hostPath, path)) {
      if (errno == EEXIST)
        continue;
      Error error = lastError(path);
      unlink(temp->hostPath.c_str());
      return error;
    }
    // The copy stands under its name; a temporary that outlives this (a failed unlink,
    // a kill) is a second name of the same file, which the next run removes.
    unlink(temp->hostPath.c_str());
    temp->name.forget();
    if (Status synced = syncHostDirectory(hostDirectoryOf(path)); !synced) {
      // The copy may not last a crash, so it goes; unchecked like the temporaries: the
      // failure reported is the sync's, and a copy left is only one the source has.
      unlink(path.c_str());
      return synced.error().at(path);
    }
    noteCreated(files, path);
    return NumberedFile{number, path};
  }
  unlink(temp->hostPath.c_str());
  return errorOf(std::errc::file_exists, firstPath);
}

} // namespace qb
