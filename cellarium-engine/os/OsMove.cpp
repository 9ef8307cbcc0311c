#include "cellarium-engine/os/OsMove.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "cellarium-engine/os/FileReplace.h"
#include "cellarium-engine/os/OsFile.h"
#include "cellarium-engine/os/OsMemory.h"
#include "platform/core/VFile.h"

namespace {

// Copies the whole source file into the replacement's stream.
BrmResult CopyFrom(void* context, brm_io* out) {
  cel_os_file* source = nullptr;
  BrmResult rc = cel_os_file_open(static_cast<const char*>(context), false, &source);
  if (rc != NO_ERROR) return rc;
  brm_io in;
  brm_io_get_from_os_file(source, &in);
  brm_mem mem;
  cel_os_get_mem(&mem);
  rc = copy_data(out, &in, &mem);
  cel_os_file_close(&source);
  return rc;
}

// The moved file keeps the access of the document it replaces, not that of a private working file.
BrmResult TakeMode(const char* source, const std::string& destination) {
  int fd = ::open(source, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return static_cast<BrmResult>(errno);  // as a failed rename reports it
  BrmResult rc = file_replace_take_mode(fd, destination);
  ::close(fd);
  return rc;
}

}  // namespace

BrmResult cel_os_move(VFile* destination, VFile* source) {
  if (!destination || !source) return generalErrNULLPointer;
  std::string to, from, target;
  BrmResult rc = file_replace_path_of(destination, &to);
  if (rc == NO_ERROR) rc = file_replace_path_of(source, &from);
  if (rc == NO_ERROR) rc = file_replace_resolve(to.c_str(), &target);
  if (rc == NO_ERROR) rc = TakeMode(from.c_str(), target);
  if (rc != NO_ERROR) return rc;
  if (::rename(from.c_str(), target.c_str()) == 0) return file_replace_flush_folder(target);
  if (errno != EXDEV) return static_cast<BrmResult>(errno);
  rc = cel_file_replace(target.c_str(), CopyFrom, const_cast<char*>(from.c_str()));
  if (rc != NO_ERROR) return rc;
  // The document is in place; a source that cannot be deleted stays in the private folder.
  source->Destroy();
  return NO_ERROR;
}
