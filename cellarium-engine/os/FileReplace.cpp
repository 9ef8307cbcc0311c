#include "cellarium-engine/os/FileReplace.h"

#include "cellarium-engine/os/OsFile.h"

namespace {

BrmResult Fill(cel_os_file* file, cel_file_replace_writer writer, void* context) {
  brm_io io;
  brm_io_get_from_os_file(file, &io);
  BrmResult rc = file_replace_injected(kReplaceStepWrite);
  return rc != NO_ERROR ? rc : writer(context, &io);
}

}  // namespace

BrmResult cel_file_replace(const char* target, cel_file_replace_writer writer, void* context) {
  if (!target || !writer) return generalErrNULLPointer;
  std::string resolved, sibling;
  int fd = -1;
  BrmResult rc = file_replace_create_sibling(target, &resolved, &sibling, &fd);
  if (rc != NO_ERROR) return rc;
  // The new file is a working file, removed when it is closed unless the rename took it.
  cel_os_file* file = nullptr;
  rc = cel_os_file_wrap(fd, sibling.c_str(), true, true, &file);
  if (rc != NO_ERROR) return rc;
  rc = Fill(file, writer, context);
  if (rc == NO_ERROR) rc = file_replace_commit(file->fd, sibling, resolved);
  // After the rename the sibling's name is gone: removing it on close touches nothing.
  cel_os_file_close(&file);
  return rc;
}
