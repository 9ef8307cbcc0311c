// Saving the open workbook into its own file or a new one. The document on disk is never removed
// before its replacement is complete: a failed save leaves it byte for byte as it was, and the
// workbook and journal keep every edit.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelDocumentFile.h"
#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/io/BrmIoVFile.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/os/OsFile.h"
#include "cellarium-engine/os/OsMove.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "platform/core/VFile.h"

namespace {

void DeleteVFile(VFile** file) {
  delete *file;
  *file = nullptr;
}

// "<id>_tmp_save" in the working folder, made anew: whatever was left at that name (a file of an
// earlier failed save, or a link somebody put there) is unlinked, never written through.
BrmResult CreateSaveFile(cel_file* file, VFile** out) {
  static const uint16_t kSuffix[] = {'t', 'm', 'p', '_', 's', 'a', 'v', 'e', 0};
  char path[kPathMax + 1];
  BrmResult rc = cel_os_name_temp_file(file->working_directory, file->journal_id, kSuffix, path, sizeof path);
  if (rc != NO_ERROR) return rc;
  if (::unlink(path) != 0 && errno != ENOENT) return cel_os_result_from_errno(errno);
  int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return cel_os_result_from_errno(errno);
  ::close(fd);
  VFile* created = new (std::nothrow) VFile();
  if (!created) {
    ::unlink(path);
    return generalErrMemoryError;
  }
  rc = created->Init(path);
  if (rc == NO_ERROR) rc = created->Open(VFile::kReadWrite);
  if (rc != NO_ERROR) {
    created->Destroy();
    DeleteVFile(&created);
    return rc;
  }
  *out = created;
  return NO_ERROR;
}

// Puts what was written on the disk before the file takes the document's place: closing reports
// a full disk that buffered writes hid, and the data is synced before any rename.
BrmResult SyncToDisk(VFile* target) {
  BrmResult rc = target->Close();
  if (rc != NO_ERROR) return rc;
  char path[kPathMax + 1];
  unsigned length = 0;
  rc = target->GetFileInfo(nullptr, nullptr, &length, nullptr);
  if (rc != NO_ERROR || length > kPathMax) return rc != NO_ERROR ? rc : generalErrInvalidParameter;
  rc = target->GetFileInfo(path, nullptr);
  if (rc != NO_ERROR) return rc;
  int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return cel_os_result_from_errno(errno);
  int synced = ::fsync(fd);
  int error = errno;
  ::close(fd);
  if (synced != 0) return cel_os_result_from_errno(error);
  return target->Open(VFile::kReadOnly);
}

// Writes the workbook into target. The workbook goes on reading the file it read before, which
// stays valid whatever happens to its name, so no failure here or later can leave it without one.
BrmResult WriteWorkbook(cel_file* file, VFile* target) {
  brm_io io;
  brm_io_get_from_vfile(target, &io);
  BrmResult rc = xls_save_as(file->workbook, &io, false);
  if (rc == NO_ERROR) rc = SyncToDisk(target);
  return rc;
}

void Discard(VFile** file) {
  if (*file) (*file)->Destroy();
  DeleteVFile(file);
}

// The saved file is the document from now on: reopened for reading at the document's path, its
// checksum taken, and the journal restarted with one open_file line naming it. The file the
// workbook reads stays open as its source.
BrmResult AdoptSavedFile(cel_file* file, VFile* saved, const uint16_t* path, uint32_t* signature) {
  if (file->source) {
    file->document->Close();
    DeleteVFile(&file->document);
  } else {
    file->source = file->document;
  }
  file->document = saved;
  BrmResult rc = cel_reopen(path, saved);
  if (rc == NO_ERROR) rc = cel_file_checksum(saved, &file->checksum);
  if (rc == NO_ERROR) rc = xls_flash_log_after_save(file->cmd, path, file->checksum);
  if (rc == NO_ERROR && signature) {
    signature[0] = file->journal_id;
    signature[1] = file->checksum;
  }
  return rc;
}

}  // namespace

extern "C" {

cel_result cel_save_file(cel_file* file, uint32_t* signature) {
  if (!file || !signature) return generalErrNULLPointer;
  if (!file->workbook) return generalErrFileNotOpen;
  cel_call_scope call(file, true);
  if (xls_file_is_write_protected(file->workbook)) return sdmErrWriteProtectedFile;
  uint16_t* path = cel_file_get_filepath(file->document);
  if (!path) return generalErrMemoryError;
  VFile* saved = nullptr;
  BrmResult rc = CreateSaveFile(file, &saved);
  if (rc == NO_ERROR) rc = WriteWorkbook(file, saved);
  if (rc == NO_ERROR) rc = cel_os_move(file->document, saved);
  if (rc == NO_ERROR) {
    rc = AdoptSavedFile(file, saved, path, signature);
  } else {
    Discard(&saved);
  }
  delete[] path;
  return rc;
}

cel_result cel_save_file_as(cel_file* file, const uint16_t* new_path, uint32_t* signature) {
  if (!file || !new_path) return generalErrNULLPointer;
  if (!file->workbook) return generalErrFileNotOpen;
  cel_call_scope call(file, true);
  VFile* saved = nullptr;
  BrmResult rc = cel_open(new_path, false, &saved);
  if (rc != NO_ERROR) return rc;
  rc = WriteWorkbook(file, saved);
  uint16_t* path = rc == NO_ERROR ? cel_file_get_filepath(saved) : nullptr;
  if (rc == NO_ERROR && !path) rc = generalErrMemoryError;
  if (rc != NO_ERROR) {
    // Only the file this call created goes; the document stays on its old file.
    Discard(&saved);
    return rc;
  }
  rc = AdoptSavedFile(file, saved, path, signature);
  delete[] path;
  return rc;
}

}  // extern "C"
