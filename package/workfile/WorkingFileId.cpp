/*
 * Reserves a random decimal id by creating a file named by the id followed by the caller's name.
 * DrawWorkingFileId draws numbers until such a file can be created exclusively, so the file itself
 * is the reservation and keeps a second caller from getting the same id for that name. It is meant
 * to stay until ReleaseWorkingFileId deletes it, given the same name and id text.
 */
#include "package/workfile/WorkingFileId.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "package/host/IPlatformModelExtender.h"
#include "package/workfile/DecimalText.h"
#include "package/workfile/PrivateFile.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"

namespace {

// Binds file to idText followed by name, when that is a plain file name below the working-file limit.
BrmResult BindReservation(IPlatformModelExtender* extender, const char* name, const char* idText, VFile* file) {
  const size_t idLength = std::strlen(idText);
  const size_t nameLength = std::strlen(name);
  if (nameLength == 0 || idLength + nameLength >= kWorkingFileNameLimit || std::strchr(name, '/') != nullptr)
    return generalErrInvalidParameter;
  return extender->InitWorkingFile(file, (std::string(idText) + name).c_str());
}

// Creates the bound file exclusively with mode 0600; taken tells a name in use.
BrmResult CreateExclusively(VFile* file, bool* taken) {
  std::string path;
  const BrmResult rc = BoundPath(file, &path);
  if (rc != NO_ERROR) return rc;
  // O_EXCL makes testing and taking the name one step, so two processes can't both win it. A name
  // in use isn't an error here; it comes back through taken.
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
  *taken = fd < 0 && errno == EEXIST;
  if (fd < 0) return *taken ? NO_ERROR : vfileErrFileAccesDenied;
  ::close(fd);
  return NO_ERROR;
}

}  // namespace

BrmResult DrawSystemRandom(uint32_t* drawn) {
  if (drawn == nullptr) return generalErrInvalidParameter;
  // A short count is a failure too, since part of drawn would then not be random.
  if (::getrandom(drawn, sizeof *drawn, 0) != static_cast<ssize_t>(sizeof *drawn)) return generalErrUnknownError;
  return NO_ERROR;
}

BrmResult DrawWorkingFileId(IPlatformModelExtender* extender, const char* name, char idText[kWorkingFileIdTextSize],
                            uint32_t* id, RandomDraw draw) {
  if (idText == nullptr) return generalErrInvalidParameter;
  idText[0] = 0;
  if (extender == nullptr || name == nullptr || draw == nullptr) return generalErrInvalidParameter;
  for (unsigned attempt = 0; attempt < kMostWorkingFileIdDraws; ++attempt) {
    uint32_t drawn = 0;
    BrmResult rc = draw(&drawn);
    // Maps a draw into 1 to kLargestWorkingFileId: 0 gives 1, and kLargestWorkingFileId itself
    // wraps round to 1 again.
    const uint32_t value = drawn % kLargestWorkingFileId + 1;
    if (rc == NO_ERROR) rc = ConvertDecimalToString(idText, kWorkingFileIdTextSize, value);
    VFile reservation;
    if (rc == NO_ERROR) rc = BindReservation(extender, name, idText, &reservation);
    bool taken = false;
    if (rc == NO_ERROR) rc = CreateExclusively(&reservation, &taken);
    // idText already holds the digits of this try, so it is emptied unless the file was created; a
    // caller sees text only for an id it holds.
    if (rc != NO_ERROR || taken) idText[0] = 0;
    if (rc != NO_ERROR) return rc;
    if (taken) continue;
    if (id != nullptr) *id = value;
    return NO_ERROR;
  }
  // Reached when all kMostWorkingFileIdDraws tries met a name in use.
  return vfileErrFileAccesDenied;
}

BrmResult ReleaseWorkingFileId(IPlatformModelExtender* extender, const char* name, const char* idText) {
  if (extender == nullptr || name == nullptr || idText == nullptr) return generalErrInvalidParameter;
  VFile reservation;
  BrmResult rc = BindReservation(extender, name, idText, &reservation);
  bool exists = false;
  if (rc == NO_ERROR) rc = reservation.Exists(&exists);
  // A reservation that is already gone counts as released.
  if (rc == NO_ERROR && exists) rc = reservation.Destroy();
  return rc;
}
