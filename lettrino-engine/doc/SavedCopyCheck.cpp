/*
 * Proves a written file readable by opening it in a throwaway model and closing it again. The
 * model gets a wrapper around the caller's extender: working files, streams, disk space and
 * defaults still come from the outer one, while listeners, resources, profiling and paste progress
 * are cut off. The wrapper and the model live only for the one call.
 */
#include "lettrino-engine/doc/SavedCopyCheck.h"

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/messages/DListenerManager.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace {

// The document's extender with listeners of its own and no resource manager: what the checking open
// says reaches neither the document's listeners nor the user.
class QuietExtender final : public IPlatformExtender {
 public:
  explicit QuietExtender(IPlatformExtender* outer) : outer(outer) {}

  // A private manager, so listeners registered with the document's own manager are not told of
  // events from the checking open.
  DListenerManager* GetListenerManager() override { return &listeners; }
  DAppState* GetAppState() override { return outer->GetAppState(); }
  DResourceManager* GetResourceManager() override { return nullptr; }
  ITimerManager* GetTimerManager() override { return outer->GetTimerManager(); }
  IFreeSpaceChecker* GetFreeSpaceChecker() override { return outer->GetFreeSpaceChecker(); }
  BrmResult CreateVFileStream(VFileStream** out) override { return outer->CreateVFileStream(out); }
  BrmResult CreateVZLibStream(VZlibStream** out) override { return outer->CreateVZLibStream(out); }
  BrmResult InitWorkingFile(VFile* file, const char* name) override { return outer->InitWorkingFile(file, name); }
  bool DoReuseWorkingFiles() override { return outer->DoReuseWorkingFiles(); }
  BrmResult GetFreeDiskSpace(VFile* file, uint32_t* bytes) override { return outer->GetFreeDiskSpace(file, bytes); }
  bool IsHeapOverflowError(BrmResult code) override { return outer->IsHeapOverflowError(code); }
  bool IsDiskOverflowError(BrmResult code) override { return outer->IsDiskOverflowError(code); }
  BrmResult WorkingFileInUse(VFile* file, bool* inUse) override { return outer->WorkingFileInUse(file, inUse); }
  BrmResult RenameWorkingFile(const char* from, const char* to) override { return outer->RenameWorkingFile(from, to); }
  ltn_file_format_type GetDefaultTextFormat() override { return outer->GetDefaultTextFormat(); }
  LineEndingType GetDefaultLineEnding() override { return outer->GetDefaultLineEnding(); }
  VString::EncodeType GetDefaultNarrowEncodingTypeForTextFile() override {
    return outer->GetDefaultNarrowEncodingTypeForTextFile();
  }
  void ProfileStart() override {}
  void ProfileStop() override {}
  void ProfileTraceBegin(const char*) override {}
  void ProfileTraceEnd(const char*) override {}
  void PasteProgressStart(bool) override {}
  void PasteProgressDialogUpdate(uint32_t, bool* cancel) override {
    // The answer is written even though no dialog exists: the caller reads the flag, and true
    // would cancel its work.
    if (cancel != nullptr) *cancel = false;
  }
  void PasteProgressEnd() override {}

 private:
  // Borrowed, not owned: the outer extender must outlive this wrapper, since nearly every call is
  // forwarded to it.
  IPlatformExtender* outer;
  DListenerManager listeners;
};

}  // namespace

BrmResult CheckSavedCopyOpens(VFile* copy, IPlatformExtender* extender) {
  if (copy == nullptr || extender == nullptr) return generalErrInvalidParameter;
  VFile file;
  // A separate VFile is set up from the copy, so the model opens this local object and not the
  // caller's.
  BrmResult rc = file.Init(copy);
  if (rc != NO_ERROR) return rc;
  // Declared before the model, so it is destroyed after it; the model is handed a pointer to this
  // extender.
  QuietExtender quiet(extender);
  DWordModel check;
  unsigned flags = 0;
  rc = check.OpenFile(&file, &quiet, nullptr, nullptr, nullptr, &flags);
  // The close runs even when the open failed. An open error takes precedence in the result, and a
  // close error counts only after a successful open.
  const BrmResult closed = check.CloseFile();
  return rc != NO_ERROR ? rc : closed;
}

}  // namespace lettrino
