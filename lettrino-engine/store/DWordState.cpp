/*
 * Saves and restores a document's session state in one small working file: version, state, change
 * counters, selection and tracked-change ranges, with the view's state behind them. Load opens the
 * file and either writes it afresh or reads it back, so it comes before the calls that need the
 * file. Flush rewrites everything but the view's part and notes where that part begins. EndChange,
 * Undo and Redo move the counters in memory only, and the next Flush stores them. Selections are
 * kept in the file as document positions and converted to and from the selection's story on the
 * way.
 */
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/host/IPlatformExtender.h"

#include <new>

#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/IViewSuspender.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/INonWordFibInfoProvider.h"
#include "package/workfile/WorkingFile.h"

namespace lettrino {

namespace {
// The fields before the selection count take 4 bytes for the version, 2 for the state and 4 for
// each counter, 14 in all. Changing what WriteAll puts first means changing this too.
constexpr uint32_t kSelectionCountAt = 14;
constexpr uint32_t kRangeSize = 8;
constexpr uint32_t kRangeValuesSize = 16;
constexpr uint32_t kFlushBuffer = 1024;
}  // namespace

// Only the file object is owned; the managers, provider and extender handed to Load belong to
// others.
DWordState::~DWordState() { delete file; }

BrmResult DWordState::OpenFile(const DataLoadParams* params) {
  if (file == nullptr) file = new (std::nothrow) VFile;
  if (file == nullptr) return wdmErrMemoryError;
  BrmResult result = OpenWorkingFile(extender, file, kFileName, params->workingFilePrefix, params->create);
  if (result != NO_ERROR) return result;
  bool open = false;
  // A successful open call is not taken as proof: the file is asked, and one that is not open is
  // reported as not found.
  file->IsOpen(&open);
  return open ? NO_ERROR : vfileErrFileNotFound;
}

BrmResult DWordState::Load(const DataLoadParams* params, DSelectionManager* selections,
                           INonWordFibInfoProvider* rangeProvider) {
  if (params == nullptr || params->extender == nullptr) return generalErrNULLPointer;
  // These are stored before the file is opened because OpenFile uses the extender, and Flush and
  // ReadSelection use the others.
  extender = params->extender;
  domainManager = params->domainManager;
  selectionManager = selections;
  provider = rangeProvider;
  BrmResult result = OpenFile(params);
  if (result != NO_ERROR) return result;
  if (params->create) return Flush();
  uint32_t version = 0;
  uint16_t kind = 0;
  result = file->Seek(0u);
  if (result == NO_ERROR) result = file->ReadUInt32(&version);
  // The version is judged before anything else is read, since a newer layout could differ from
  // here on.
  if (result == NO_ERROR && version > kVersion) return wdmErrWorkingFileIsTooNew;
  if (result == NO_ERROR) result = file->ReadUInt16(&kind);
  if (result == NO_ERROR) result = file->ReadUInt32(&currentChange);
  if (result == NO_ERROR) result = file->ReadUInt32(&changeCount);
  if (result == vfileErrEOF) return wdmErrUnknown;
  if (result != NO_ERROR) return result;
  saveState = static_cast<WordSaveState>(kind);
  if (saveState == kStateRecovering) {
    // Every change up to the stored one is redone onto the freshly loaded document.
    if (selectionManager != nullptr) {
      selectionManager->ClearAll();
      result = selectionManager->Add(0, 0);
    }
    // The file is written before the counters change, so it keeps the stored numbers. With 7 and 9
    // stored, memory ends up with current 0 and count 7, so Redo can step up to 7 and changes 8
    // and 9 are out of reach. The stored selection is not read on this path.
    if (result == NO_ERROR) result = Flush();
    changeCount = currentChange;
    currentChange = 0;
    return result;
  }
  uint32_t count = 0;
  result = file->ReadUInt32(&count);
  if (result == NO_ERROR) result = ReadSelection(count);
  // Without a provider nobody can take the range values, so they stay unread; viewStateOffset
  // already counts them.
  if (result != NO_ERROR || provider == nullptr) return result == vfileErrEOF ? wdmErrUnknown : result;
  uint32_t values[4] = {};
  for (uint32_t& value : values)
    if (result == NO_ERROR) result = file->ReadUInt32(&value);
  if (result == vfileErrEOF) return wdmErrUnknown;
  if (result != NO_ERROR) return result;
  // The provider is touched only after all four values were read, so a short file cannot leave it
  // half updated.
  provider->SetDataPos(INonWordFibInfoProvider::kTrackInsertions, values[0]);
  provider->SetDataLength(INonWordFibInfoProvider::kTrackInsertions, values[1]);
  provider->SetDataPos(INonWordFibInfoProvider::kTrackDeletions, values[2]);
  provider->SetDataLength(INonWordFibInfoProvider::kTrackDeletions, values[3]);
  return NO_ERROR;
}

// The count is bounded by the file: its ranges and the four range values must all be there.
BrmResult DWordState::ReadSelection(uint32_t count) {
  unsigned size = 0;
  BrmResult result = file->GetFileSize(&size);
  if (result != NO_ERROR) return result;
  // The sum is done in 64 bits because a damaged count times 8 could wrap in 32 and pass the test.
  // Two ranges give 14 + 4 + 16 + 16 = 50, which is also where the view's state begins.
  const uint64_t end = uint64_t{kSelectionCountAt} + 4 + uint64_t{count} * kRangeSize + kRangeValuesSize;
  if (end > size) return wdmErrUnknown;
  viewStateOffset = static_cast<uint32_t>(end);
  // Without a selection manager there is no selection to restore: the ranges are passed over.
  if (selectionManager == nullptr || count == 0) return file->Seek(kSelectionCountAt + 4 + count * kRangeSize);
  selectionManager->ClearAll();
  // The current story is switched for the conversions below and put back after the loop, which
  // also ends there when a read fails.
  const DomainType previous = domainManager != nullptr ? domainManager->GetCurrentDomain() : kDomainMain;
  for (uint32_t i = 0; result == NO_ERROR && i < count; ++i) {
    uint32_t start = 0;
    uint32_t stop = 0;
    result = file->ReadUInt32(&start);
    if (result == NO_ERROR) result = file->ReadUInt32(&stop);
    // Without a domain manager the stored positions are added unconverted.
    if (result != NO_ERROR || domainManager == nullptr) {
      if (result == NO_ERROR) result = selectionManager->Add(start, stop);
      continue;
    }
    if (i == 0) {
      // The lower end of the first range picks the story, so a range stored as 120 to 100 is
      // looked up at 100. Later ranges are converted within that same story.
      const DomainType story = domainManager->GetDomain(start < stop ? start : stop);
      selectionManager->SetStory(story);
      domainManager->SetCurrentDomain(story, nullptr);
    }
    // A range beyond its story (or the document) is clamped to the story.
    domainManager->DocumentCP2DomainCP(start, &start, true);
    domainManager->DocumentCP2DomainCP(stop, &stop, true);
    result = selectionManager->Add(start, stop);
  }
  if (domainManager != nullptr) domainManager->SetCurrentDomain(previous, nullptr);
  return result;
}

BrmResult DWordState::SetState(WordSaveState state) {
  // The state is kept even when there is no file yet, and a later Flush writes it.
  saveState = state;
  if (file == nullptr) return generalErrNotInitialized;
  // Offset 4 is just behind the version, so only the two state bytes are overwritten.
  BrmResult result = file->Seek(4u);
  return result == NO_ERROR ? file->WriteUInt16(state) : result;
}

void DWordState::SetChangeNumbers(uint32_t current, uint32_t count) {
  currentChange = current;
  changeCount = count;
}

BrmResult DWordState::GetDataLength(uint32_t* offset) const {
  if (offset == nullptr) return generalErrNULLPointer;
  *offset = viewStateOffset;
  return NO_ERROR;
}

BrmResult DWordState::WriteViewState(const IViewSuspender* view) {
  if (view == nullptr) return generalErrNULLPointer;
  if (file == nullptr) return generalErrNotInitialized;
  // The offset depends on the number of ranges last read or flushed: 42 with one range, 50 with
  // two. A Flush with more ranges writes over the start of an older view state, so the view is
  // written after Flush.
  return view->SerializeOut(file, viewStateOffset);
}

BrmResult DWordState::ReadViewState(IViewSuspender* view) {
  if (view == nullptr) return generalErrNULLPointer;
  if (file == nullptr) return generalErrNotInitialized;
  unsigned size = 0;
  const BrmResult result = file->GetFileSize(&size);
  if (result != NO_ERROR) return result;
  // A size equal to the offset means that the file ends with the document's part.
  return size > viewStateOffset ? view->SerializeIn(file, viewStateOffset) : NO_ERROR;
}

BrmResult DWordState::Flush() {
  if (file == nullptr) return generalErrNotInitialized;
  // Buffering gathers the many small writes below into larger ones.
  BrmResult result = file->SetBufferSize(kFlushBuffer);
  if (result == NO_ERROR) result = WriteAll();
  unsigned reached = 0;
  if (result == NO_ERROR) result = file->Tell(&reached);
  if (result == NO_ERROR) viewStateOffset = reached;
  // Buffering is switched off after a failure too, and the earlier error is the one returned.
  const BrmResult unbuffered = file->SetBufferSize(0);
  return result == NO_ERROR ? unbuffered : result;
}

// The order and widths must match what Load reads, and SetState relies on the state following the
// version. Without a provider the four range values are still written, as zeros, so the layout
// stays the same.
BrmResult DWordState::WriteAll() {
  BrmResult result = file->Seek(0u);
  if (result == NO_ERROR) result = file->WriteUInt32(kVersion);
  if (result == NO_ERROR) result = file->WriteUInt16(saveState);
  if (result == NO_ERROR) result = file->WriteUInt32(currentChange);
  if (result == NO_ERROR) result = file->WriteUInt32(changeCount);
  if (result == NO_ERROR) result = WriteSelection();
  uint32_t values[4] = {};
  if (provider != nullptr) {
    values[0] = provider->GetDataPos(INonWordFibInfoProvider::kTrackInsertions);
    values[1] = provider->GetDataLength(INonWordFibInfoProvider::kTrackInsertions);
    values[2] = provider->GetDataPos(INonWordFibInfoProvider::kTrackDeletions);
    values[3] = provider->GetDataLength(INonWordFibInfoProvider::kTrackDeletions);
  }
  for (uint32_t value : values)
    if (result == NO_ERROR) result = file->WriteUInt32(value);
  return result;
}

// Without a selection manager the selection is empty. Ranges are stored as document positions.
BrmResult DWordState::WriteSelection() {
  const uint32_t count = selectionManager != nullptr ? selectionManager->GetCount() : 0;
  BrmResult result = file->WriteUInt32(count);
  if (result != NO_ERROR || count == 0) return result;
  const DomainType previous = domainManager != nullptr ? domainManager->GetCurrentDomain() : kDomainMain;
  // The selection's positions count from the start of its story, so that story is made current
  // before they are converted to document positions.
  if (domainManager != nullptr)
    domainManager->SetCurrentDomain(static_cast<DomainType>(selectionManager->GetStory()), nullptr);
  for (uint32_t i = 0; result == NO_ERROR && i < count; ++i) {
    DSelection selection{0, 0};
    result = selectionManager->GetAt(i, &selection, false);
    if (result == NO_ERROR && domainManager != nullptr) {
      domainManager->DomainCP2DocumentCP(selection.start, &selection.start);
      domainManager->DomainCP2DocumentCP(selection.end, &selection.end);
    }
    if (result == NO_ERROR) result = file->WriteUInt32(selection.start);
    if (result == NO_ERROR) result = file->WriteUInt32(selection.end);
  }
  if (domainManager != nullptr) domainManager->SetCurrentDomain(previous, nullptr);
  return result;
}

BrmResult DWordState::EndChange() {
  // Ending a change drops whatever could still be redone. After two undos from 6, current is 4 and
  // count 6; a new change makes both 5.
  changeCount = currentChange + 1;
  currentChange = changeCount;
  return NO_ERROR;
}

BrmResult DWordState::Undo() {
  // The counter stops at 0 here and at changeCount in Redo; at either limit the call still
  // succeeds.
  if (currentChange > 0) --currentChange;
  return NO_ERROR;
}

BrmResult DWordState::Redo() {
  if (currentChange < changeCount) ++currentChange;
  return NO_ERROR;
}

BrmResult DWordState::UnLoad(bool remove) {
  if (file == nullptr) return NO_ERROR;
  return CloseWorkingFile(extender, file, remove);
}

BrmResult DWordState::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  (void)position;
  (void)delta;
  (void)stream;
  // Nothing needs moving, because the range positions are asked of the provider anew on each
  // Flush.
  return NO_ERROR;
}

}  // namespace lettrino
