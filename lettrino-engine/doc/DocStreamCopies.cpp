/*
 * Puts a document's streams into working files, finds those files again after a suspension, and
 * closes them. Each copy is a DStream held in a slot of the caller's DocStreamCopies, and the
 * helpers work on the slot's address. MakeCopy and ReopenCopy fill the slot before they touch the
 * file, so a failure there can leave a stream for CloseCopy to release. Slots must therefore be
 * empty before a flatten or a resume, and CloseDocStreams has to follow one that failed.
 */
#include "lettrino-engine/doc/DocStreamCopies.h"
#include "lettrino-engine/host/IPlatformExtender.h"

#include <cstdlib>
#include <new>

#include "lettrino-engine/doc/DocStreamCopy.h"
#include "lettrino-engine/store/DStream.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace doc_stream_copies {

BrmResult MakeCopy(IPlatformExtender* extender, const char* idText, const char* suffix, DHandleStruct* storage,
                   const char* streamName, const DDocEncryption* encryption, char* buffer, unsigned size,
                   DStream** copy) {
  *copy = new (std::nothrow) DStream;
  if (*copy == nullptr) return wdmErrMemoryError;
  VFile* file = (*copy)->GetFile();
  BrmResult rc = CreateWorkingFile(extender, file, suffix, idText);
  if (rc == NO_ERROR) rc = file->Open(VFile::kReadWrite);
  if (rc == NO_ERROR) rc = FlattenDocStream(storage, file, streamName, buffer, size, encryption);
  return rc;
}

BrmResult ReopenCopy(IPlatformExtender* extender, const char* idText, const char* suffix, DStream** copy) {
  *copy = new (std::nothrow) DStream;
  if (*copy == nullptr) return wdmErrMemoryError;
  VFile* file = (*copy)->GetFile();
  BrmResult rc = OpenWorkingFile(extender, file, suffix, idText, false);
  bool open = false;
  if (rc == NO_ERROR) rc = file->IsOpen(&open);
  // A file that opened without error but is not open counts as missing, the one result
  // UnsuspendDocStreams forgives for "Data.brm".
  return rc == NO_ERROR && !open ? vfileErrFileNotFound : rc;
}

BrmResult CloseCopy(IPlatformExtender* extender, DStream** copy, bool remove) {
  // An empty slot is a success, so a partly filled set can be closed, and closing twice does
  // nothing the second time.
  if (*copy == nullptr) return NO_ERROR;
  BrmResult rc = CloseWorkingFile(extender, (*copy)->GetFile(), remove);
  (*copy)->ReleaseStream();
  *copy = nullptr;
  return rc;
}

}  // namespace doc_stream_copies

using namespace doc_stream_copies;

BrmResult FlattenDocStreams(IPlatformExtender* extender, const char* idText, DHandleStruct* storage,
                            unsigned char tableStream, bool hasData, const DDocEncryption* encryption,
                            DocStreamCopies* copies) {
  if (extender == nullptr || idText == nullptr || storage == nullptr || copies == nullptr) {
    return generalErrInvalidParameter;
  }
  unsigned size = kDocCopyBuffer;
  char* buffer = static_cast<char*>(std::malloc(size));
  // The assignment inside the call lowers size together with the allocation: after a failed 60000,
  // MakeCopy is told 30000 and stays inside the buffer.
  if (buffer == nullptr) buffer = static_cast<char*>(std::malloc(size = kDocCopyBufferSmall));
  if (buffer == nullptr) return wdmErrMemoryError;
  BrmResult rc = MakeCopy(extender, idText, "WdDoc.brm", storage, "WordDocument", encryption, buffer, size,
                          &copies->main);
  if (rc == NO_ERROR) {
    // Any value but 1 selects "0Table"; both end up in the same working file, so later steps need
    // not know which was used.
    rc = MakeCopy(extender, idText, "Table.brm", storage, tableStream == 1 ? "1Table" : "0Table", encryption,
                  buffer, size, &copies->table);
  }
  if (rc == NO_ERROR && hasData) {
    rc = MakeCopy(extender, idText, "Data.brm", storage, "Data", encryption, buffer, size, &copies->data);
  }
  std::free(buffer);
  return rc;
}

BrmResult CreateDataStreamCopy(IPlatformExtender* extender, const char* idText, DocStreamCopies* copies) {
  if (extender == nullptr || idText == nullptr || copies == nullptr) return generalErrInvalidParameter;
  if (copies->data != nullptr) return NO_ERROR;
  DStream* copy = new (std::nothrow) DStream;
  if (copy == nullptr) return wdmErrMemoryError;
  BrmResult rc = CreateWorkingFile(extender, copy->GetFile(), "Data.brm", idText);
  if (rc == NO_ERROR) rc = copy->GetFile()->Open(VFile::kReadWrite);
  if (rc != NO_ERROR) {
    // The copy is still local here, so a failure leaves copies->data null; the close result is
    // dropped in favour of the error that led here.
    CloseCopy(extender, &copy, true);
    return rc;
  }
  copies->data = copy;
  return NO_ERROR;
}

BrmResult UnsuspendDocStreams(IPlatformExtender* extender, const char* idText, DocStreamCopies* copies) {
  if (extender == nullptr || idText == nullptr || copies == nullptr) return generalErrInvalidParameter;
  BrmResult rc = ReopenCopy(extender, idText, "WdDoc.brm", &copies->main);
  if (rc == NO_ERROR) rc = ReopenCopy(extender, idText, "Table.brm", &copies->table);
  if (rc != NO_ERROR) return rc;
  rc = ReopenCopy(extender, idText, "Data.brm", &copies->data);
  // This code comes only after ReopenCopy has allocated its stream (a failed allocation gives
  // wdmErrMemoryError), so copies->data is not null here.
  if (rc == vfileErrFileNotFound) {
    copies->data->ReleaseStream();
    copies->data = nullptr;
    rc = NO_ERROR;
  }
  return rc;
}

BrmResult ReopenDataStreamCopy(IPlatformExtender* extender, const char* idText, DocStreamCopies* copies) {
  if (extender == nullptr || idText == nullptr || copies == nullptr) return generalErrInvalidParameter;
  // ReopenCopy overwrites the slot, which would lose a stream already held.
  if (copies->data != nullptr) return generalErrInvalidParameter;
  const BrmResult rc = ReopenCopy(extender, idText, "Data.brm", &copies->data);
  // Passing false keeps the working file; only the stream is given up and the slot emptied.
  if (rc != NO_ERROR) CloseCopy(extender, &copies->data, false);
  return rc;
}

BrmResult CloseDocStreams(IPlatformExtender* extender, DocStreamCopies* copies, bool remove) {
  if (copies == nullptr) return generalErrInvalidParameter;
  BrmResult first = CloseCopy(extender, &copies->main, remove);
  BrmResult rc = CloseCopy(extender, &copies->table, remove);
  // If the table fails with one error and the data copy with another, the table's is returned.
  if (first == NO_ERROR) first = rc;
  rc = CloseCopy(extender, &copies->data, remove);
  return first != NO_ERROR ? first : rc;
}

}  // namespace lettrino
