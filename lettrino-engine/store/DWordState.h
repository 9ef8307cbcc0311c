// What the engine must know about a document's working files beyond its structures, kept in the
// working file "SavedState.brm": the state the files are in, the current change number and the
// number of recorded changes, the selection, and the ranges of the engine's tracked-change plexes;
// the view's own state follows. It is also the keeper of the change numbers every change file is
// stamped with: a change in progress has the current number N; ending it makes N + 1 current.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DDataObject.h"
#include "platform/core/VFile.h"

class IPlatformExtender;

namespace lettrino {

class DDomainManager;
class DSelectionManager;
class INonWordFibInfoProvider;
class IViewSuspender;
struct DataLoadParams;

class DWordState : public DDataObject {
 public:
  enum WordSaveState : uint16_t {
    kStateNone = 0,
    kStateOpen = 1,
    kStateSuspending = 2,
    kStateSaving = 3,
    kStateRecovering = 4,
    kStateLoadedEmpty = 5,
    kStateClosing = 6,
    kStateSuspended = 7,
    kStateReopening = 8,
  };
  static constexpr uint32_t kVersion = 1;
  static constexpr char kFileName[] = "SavedState.brm";

  DWordState() = default;
  ~DWordState() override;
  DWordState(const DWordState&) = delete;
  DWordState& operator=(const DWordState&) = delete;

  // A null selection manager means no selection; a null provider stores the ranges as 0. A file of a
  // newer version gives wdmErrWorkingFileIsTooNew, a damaged one wdmErrUnknown.
  BrmResult Load(const DataLoadParams* params, DSelectionManager* selections, INonWordFibInfoProvider* provider);
  // Stores the kind and writes it into the file at once.
  BrmResult SetState(WordSaveState state);
  WordSaveState GetState() const { return saveState; }
  uint32_t GetCurrentChangeNumber() const { return currentChange; }
  uint32_t GetChangeCount() const { return changeCount; }
  // Both counters, as the model sets them after a save in place.
  void SetChangeNumbers(uint32_t current, uint32_t count);
  // Where the view's state begins in the file.
  BrmResult GetDataLength(uint32_t* offset) const;
  // Has the view write its state there, after the document's (a null view: generalErrNULLPointer).
  BrmResult WriteViewState(const IViewSuspender* view);
  // Has the view read it back; when the file holds no view state there the view is left as it is.
  BrmResult ReadViewState(IViewSuspender* view);
  VFile* GetFile() { return file; }

  BrmResult UnLoad(bool remove) override;
  BrmResult Flush() override;
  BrmResult FlushChangeFile() override { return Flush(); }
  BrmResult EndChange() override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override;

 private:
  BrmResult OpenFile(const DataLoadParams* params);
  BrmResult ReadSelection(uint32_t count);
  BrmResult WriteAll();
  BrmResult WriteSelection();

  VFile* file = nullptr;
  DSelectionManager* selectionManager = nullptr;
  DDomainManager* domainManager = nullptr;
  IPlatformExtender* extender = nullptr;
  INonWordFibInfoProvider* provider = nullptr;
  WordSaveState saveState = kStateNone;
  uint32_t currentChange = 0;
  uint32_t changeCount = 0;
  uint32_t viewStateOffset = 0;
};

}  // namespace lettrino
