/*
 * Gathers the contents of a document's working files into one numbered leak file and removes the
 * files. The purge opens the leak file before it touches a working file, then goes through the
 * suffix catalogue, appending each file it finds and closing it with removal. An append writes an
 * entry header and then the bytes in steps, cutting the source as it goes when disk space is
 * short.
 */
#include "lettrino-engine/doc/DocLeakFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/doc/DocWorkingFileNames.h"
#include "lettrino-engine/model/FileBytesCopy.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/workfile/DecimalText.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace doc_leak_file {

constexpr unsigned kMostLeakFiles = 100000;

BrmResult ReadAll(VFile* file, unsigned n, void* data) {
  unsigned count = 0;
  BrmResult rc = file->Read(n, data, &count);
  // A read that succeeds but delivers fewer bytes than asked becomes an end-of-file error, so a
  // partly filled buffer is not taken for success.
  return rc == NO_ERROR && count != n ? vfileErrEOF : rc;
}

// The name must be shorter than kLeakNameSize, which AppendToLeakFile checks beforehand; the
// zeroed array supplies the padding.
BrmResult WriteEntryHeader(VFile* leak, const char* name, uint32_t size) {
  uint8_t header[kLeakNameSize + 4] = {};
  std::memcpy(header, name, std::strlen(name));
  // Lowest byte first: a size of 0x00012345 is stored as 45 23 01 00.
  for (int k = 0; k < 4; ++k) header[kLeakNameSize + k] = static_cast<uint8_t>(size >> (8 * k));
  return WriteExactly(leak, sizeof header, header);
}

// Copies the source from its start in steps; when shrink is set each step is flushed into the leak
// file and only then cut from the source's front.
BrmResult CopySteps(VFile* leak, VFile* source, uint32_t size, bool shrink, char* buffer) {
  BrmResult rc = source->Seek(0u);
  // Counts against the length measured before the first cut, so the loop ends properly though the
  // source shrinks: 70000 bytes go in steps of 30000, 30000 and 10000.
  for (uint32_t done = 0; rc == NO_ERROR && done < size;) {
    unsigned step = size - done < kLeakCopyStep ? size - done : kLeakCopyStep;
    // After a cut the next unread byte is at the front again; without shrinking, the position
    // simply runs on from step to step.
    if (shrink) rc = source->Seek(0u);
    if (rc == NO_ERROR) rc = ReadAll(source, step, buffer);
    if (rc == NO_ERROR) rc = WriteExactly(leak, step, buffer);
    if (rc == NO_ERROR && shrink) rc = leak->FlushBuffer();
    if (rc == NO_ERROR && shrink) rc = source->Seek(0u);
    if (rc == NO_ERROR && shrink) rc = source->Remove(step);
    done += step;
  }
  return rc;
}

}  // namespace doc_leak_file

using namespace doc_leak_file;

BrmResult OpenLeakFile(IPlatformExtender* extender, VFile* leak) {
  if (extender == nullptr || leak == nullptr) return generalErrInvalidParameter;
  for (unsigned n = 1; n <= kMostLeakFiles; ++n) {
    char number[kDecimalTextCapacity];
    BrmResult rc = ConvertDecimalToString(number, sizeof number, n);
    char name[kDocWorkingNameSize];
    if (rc == NO_ERROR) rc = GenerateTempFileName("RecoveredData_", number, name, sizeof name);
    // The four characters of the extension and the final NUL must still fit before strcat runs.
    if (rc == NO_ERROR && std::strlen(name) + 4 >= sizeof name) rc = generalErrBufferTooSmall;
    if (rc != NO_ERROR) return rc;
    std::strcat(name, ".brm");
    bool exists = false;
    rc = extender->InitWorkingFile(leak, name);
    if (rc == NO_ERROR) rc = leak->Exists(&exists);
    if (rc != NO_ERROR) return rc;
    if (exists) continue;
    rc = CreateWorkingFile(extender, leak, name, nullptr);
    return rc != NO_ERROR ? rc : leak->Open(VFile::kReadWrite);
  }
  // Reached only when every number up to kMostLeakFiles is taken.
  return vfileErrFileAlreadyExists;
}

BrmResult AppendToLeakFile(IPlatformExtender* extender, VFile* leak, VFile* source, const char* name) {
  if (extender == nullptr || leak == nullptr || source == nullptr || name == nullptr) return generalErrInvalidParameter;
  if (std::strlen(name) >= kLeakNameSize) return generalErrInvalidParameter;
  bool open = false;
  BrmResult rc = source->IsOpen(&open);
  if (rc == NO_ERROR && !open) rc = source->Open(VFile::kReadWrite);
  unsigned size = 0;
  if (rc == NO_ERROR) rc = source->GetFileSize(&size);
  if (rc != NO_ERROR || size == 0) return rc;
  uint32_t freeBytes = 0;
  rc = extender->GetFreeDiskSpace(source, &freeBytes);
  if (rc != NO_ERROR) return rc;
  // Summed in 64 bits, because a size near 4 GB plus the margin would wrap in 32. For a source of
  // 50000 bytes, 59999 free bytes shrink it and 60000 do not.
  const bool shrink = static_cast<uint64_t>(freeBytes) < static_cast<uint64_t>(size) + kLeakSpaceMargin;
  char* buffer = static_cast<char*>(std::malloc(kLeakCopyStep));
  if (buffer == nullptr) return wdmErrMemoryError;
  rc = leak->Seek(VFile::kFromEnd, 0);
  if (rc == NO_ERROR) rc = WriteEntryHeader(leak, name, size);
  if (rc == NO_ERROR) rc = CopySteps(leak, source, size, shrink, buffer);
  if (rc == NO_ERROR) rc = leak->FlushBuffer();
  std::free(buffer);
  return rc;
}

BrmResult PurgeTempFiles(IPlatformExtender* extender, const char* idText, bool keepInLeakFile) {
  if (extender == nullptr || idText == nullptr) return generalErrInvalidParameter;
  VFile leak;
  bool keep = keepInLeakFile;
  BrmResult rc = keep ? OpenLeakFile(extender, &leak) : NO_ERROR;
  // Without a leak file to keep the contents in, nothing is removed.
  if (rc != NO_ERROR) return rc;
  for (const char* suffix : kDocWorkingFileSuffixes) {
    char name[kDocWorkingNameSize];
    rc = GenerateTempFileName(idText, suffix, name, sizeof name);
    VFile file;
    bool exists = false;
    if (rc == NO_ERROR) rc = extender->InitWorkingFile(&file, name);
    if (rc == NO_ERROR) rc = file.Exists(&exists);
    if (rc != NO_ERROR) break;
    if (!exists) continue;
    // A failed append only turns keeping off for the files that follow; its error is not returned.
    if (keep && AppendToLeakFile(extender, &leak, &file, name) != NO_ERROR) keep = false;
    rc = CloseWorkingFile(extender, &file, true);
    if (rc != NO_ERROR) break;
  }
  // Tests the parameter rather than keep, since the leak file is open even after an append failed.
  // An earlier error takes precedence over the one from closing.
  if (keepInLeakFile) {
    BrmResult closed = leak.Close();
    if (rc == NO_ERROR) rc = closed;
  }
  return rc;
}

}  // namespace lettrino
