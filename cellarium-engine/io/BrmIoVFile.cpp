#include "cellarium-engine/io/BrmIoVFile.h"

#include "platform/core/VFile.h"

namespace {

unsigned Read(void* context, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  if (length == 0) return 0;
  auto* file = static_cast<VFile*>(context);
  unsigned count = 0;
  BrmResult rc = NO_ERROR;
  // A document open for reading is read in place, one positional read a call: a seek and a read
  // through the stream's small buffer cost three system calls for each block the layers above ask
  // for. A file open for writing keeps the stream's seek, which grows it up to the offset.
  if (file->GetOpenMode() == VFile::kReadOnly) {
    rc = file->ReadAt(offset, length, buffer, &count);
  } else {
    rc = file->Seek(offset);
    if (rc == NO_ERROR) rc = file->Read(length, buffer, &count);
  }
  if (rc == NO_ERROR && count < length) rc = vfileErrEOF;
  if (rc != NO_ERROR && error) *error = rc;
  return count;
}

unsigned Write(void* context, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  if (length == 0) return 0;
  auto* file = static_cast<VFile*>(context);
  unsigned count = 0;
  BrmResult rc = file->Seek(offset);
  if (rc == NO_ERROR) rc = file->Write(length, data, &count);
  if (rc != NO_ERROR && error) *error = rc;
  return count;
}

unsigned GetSize(void* context) {
  unsigned size = 0;
  return static_cast<VFile*>(context)->GetFileSize(&size) == NO_ERROR ? size : 0;
}

BrmResult ChangeSize(void* context, unsigned size) { return static_cast<VFile*>(context)->SetFileSize(size); }

}  // namespace

void brm_io_get_from_vfile(VFile* file, brm_io* io) {
  *io = brm_io{Read, nullptr, GetSize, nullptr, nullptr, file};
  if (file && file->GetOpenMode() == VFile::kReadWrite) {
    io->write = Write;
    io->change_size = ChangeSize;
  }
}
