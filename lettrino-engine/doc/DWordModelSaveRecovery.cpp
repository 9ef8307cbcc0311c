// Recovering the edits of a session that ended without closing its document (a crash, a kill, a
// power cut): the working copies are made again from the document, the bytes the edits appended to
// the main stream copy are put back behind them, and the change log's complete runs are redone. The
// data copy is only ever appended to (paragraph and row properties too long for a property page): one
// longer than the stored "Data" stream, or made in the session for a document without one, holds what
// the logged changes point at, and is kept as it is.
#include <cstdint>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/DocStreamCopy.h"
#include "lettrino-engine/doc/DocWorkingFileNames.h"
#include "lettrino-engine/model/FileBytesCopy.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lettrino {

namespace word_model_recovery {

// Recovery needs this much room beyond the bytes it copies.
constexpr int64_t kRecoverySpareBytes = 25000;
constexpr unsigned kAppendStep = 8192;

BrmResult StoredSize(DHandleStruct* root, const char* name, int64_t* size) {
  *size = 0;
  DHandleStruct* stream = nullptr;
  BrmResult rc = OpenDocStream(root, name, &stream);
  if (rc != NO_ERROR) return rc;
  *size = static_cast<int64_t>(OleGetStreamSize(stream));
  OleCloseStream(&stream);
  return NO_ERROR;
}

// The size of a working file; 0 when it is missing.
int64_t WorkingSize(IPlatformExtender* extender, const char* name, const char* idText) {
  VFile file;
  unsigned size = 0;
  if (OpenWorkingFile(extender, &file, name, idText, false) != NO_ERROR) return 0;
  bool open = false;
  if (file.IsOpen(&open) != NO_ERROR || !open || file.GetFileSize(&size) != NO_ERROR) size = 0;
  file.Close();
  return size;
}

// Copies source from skip to its end onto the end of target, in 8192-byte steps.
BrmResult AppendFrom(VFile* source, unsigned skip, VFile* target) {
  unsigned end = 0;
  BrmResult rc = target->GetFileSize(&end);
  if (rc == NO_ERROR) rc = target->Seek(end);
  return rc == NO_ERROR ? CopyFileBytes(source, skip, target, kAppendStep) : rc;
}

}  // namespace word_model_recovery

using namespace word_model_recovery;

BrmResult DWordModel::FlattenStreamsForRecovery(uint32_t* mainSize, VFile* recovery, bool* haveRecovery) {
  *haveRecovery = false;
  IPlatformExtender* extender = GetPlatformExtender();
  if (extender == nullptr || storage == nullptr) return generalErrNotInitialized;
  uint32_t free = 0;
  BrmResult rc = extender->GetFreeDiskSpace(documentFile, &free);
  int64_t s1 = 0, s2 = 0;
  if (rc == NO_ERROR) rc = StoredSize(storage, "WordDocument", &s1);
  if (rc == NO_ERROR) rc = StoredSize(storage, TableStreamName(), &s2);
  if (rc != NO_ERROR) return rc;
  *mainSize = static_cast<uint32_t>(s1);
  int64_t s3 = 0;
  if (hasData && (rc = StoredSize(storage, "Data", &s3)) != NO_ERROR) return rc;
  const bool keepData = WorkingSize(extender, "Data.brm", IdText()) > s3;
  const int64_t table = WorkingSize(extender, "Table.brm", IdText());
  const int64_t main = WorkingSize(extender, "WdDoc.brm", IdText());
  const int64_t needed = (table < s2 ? s2 - table : 0) + (s1 < main ? main - s1 : 0) + kRecoverySpareBytes;
  if (static_cast<int64_t>(free) < needed) return wdmErrLowStorage;
  if (main > s1) {
    // The edits' bytes behind the document's own, kept aside while the copies are made again.
    VFile edited;
    rc = OpenWorkingFile(extender, &edited, "WdDoc.brm", IdText(), false);
    if (rc == NO_ERROR) rc = CreateWorkingFile(extender, recovery, "recovery.brm", IdText());
    if (rc == NO_ERROR) rc = recovery->Open(VFile::kReadWrite);
    if (rc == NO_ERROR) {
      *haveRecovery = true;
      rc = AppendFrom(&edited, static_cast<unsigned>(s1), recovery);
    }
    edited.Close();
    if (rc != NO_ERROR) return rc;
  }
  rc = FlattenCopies(hasData && !keepData);
  return rc == NO_ERROR && keepData ? ReopenDataStreamCopy(extender, IdText(), &copies) : rc;
}

BrmResult DWordModel::RecoverFromDataError(uint32_t* openFlags) {
  if (openFlags == nullptr) return generalErrInvalidParameter;
  uint32_t mainSize = 0;
  VFile recovery;
  bool haveRecovery = false;
  // Where the session stood: the change its saved state last recorded.
  uint16_t state = 0;
  uint32_t reached = 0;
  BrmResult rc = GetSavedStateDirect(GetPlatformExtender(), IdText(), &state, &reached);
  if (rc == NO_ERROR) rc = FlattenStreamsForRecovery(&mainSize, &recovery, &haveRecovery);
  if (rc == NO_ERROR) rc = PrepareObjectsOnOpen(0, false);
  if (rc == NO_ERROR && haveRecovery) {
    unsigned size = 0;
    VFile* main = copies.main->GetFile();
    rc = main->GetFileSize(&size);
    if (rc == NO_ERROR) rc = AppendFrom(&recovery, size > mainSize ? size - mainSize : 0, main);
  }
  if (haveRecovery) CloseWorkingFile(GetPlatformExtender(), &recovery, true);
  if (rc == NO_ERROR) rc = ReplayCompleteChanges(reached);
  if (rc == NO_ERROR) rc = TruncateChangeFiles();
  if (rc == NO_ERROR) *openFlags |= kOpenRecovered;
  return rc;
}

}  // namespace lettrino
