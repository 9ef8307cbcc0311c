/*
 * Ties together a word document's change log, its undo and redo selections, its live selection set
 * and the messages to its listeners. InitGeneralObjects comes first, then
 * LoadGeneralChangeObjects, which needs the selection manager made there. Edits run between
 * StartLinkedChange and EndLinkedChange, with LinkChange closing one record and opening the next.
 * A new selection goes through SetSelection, which works out what to redraw, replaces the set and
 * broadcasts the result. Replacing the set on the user's behalf also links or ends an open change.
 */
#include "lettrino-engine/model/DWordModelBase.h"

#include <cstdlib>
#include <initializer_list>
#include <new>

#include "lettrino-engine/model/ChangeNotifyMessages.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/messages/DListenerManager.h"
#include "platform/core/VFile.h"

namespace lettrino {

DWordModelBase::DWordModelBase() = default;

// The two DSelectionChange objects were given selectionManager, so they go before it. The extender
// and domainManager pointers are not deleted, as InitGeneralObjects took them from its caller.
DWordModelBase::~DWordModelBase() {
  DestroyAutoSaveTimer();
  if (documentFile != nullptr) documentFile->Close();
  delete documentFile;
  delete changeLog;
  delete undoSelections;
  delete redoSelections;
  delete selectionManager;
  delete ownedDomains;
  if (dataChangeMessage != nullptr) dataChangeMessage->Release();
}

BrmResult DWordModelBase::InitGeneralObjects(IPlatformExtender* platformExtender, DDomainManager* domains) {
  extender = platformExtender;
  domainManager = domains;
  if (selectionManager == nullptr) selectionManager = new (std::nothrow) DSelectionManager();
  if (dataChangeMessage == nullptr) dataChangeMessage = new (std::nothrow) DDataChangeMessage();
  return selectionManager != nullptr && dataChangeMessage != nullptr ? NO_ERROR : wdmErrMemoryError;
}

BrmResult DWordModelBase::LoadGeneralChangeObjects(const char* idText, unsigned resumeChange, bool newFiles) {
  if (selectionManager == nullptr) return generalErrNotInitialized;
  delete changeLog;
  delete undoSelections;
  delete redoSelections;
  // The returns below can come before new objects are made; without this reset the destructor or a
  // later load would delete the old ones a second time.
  undoSelections = redoSelections = nullptr;
  changeLog = new (std::nothrow) DGenericChange();
  if (changeLog == nullptr) return wdmErrMemoryError;
  BrmResult result = changeLog->Load(domainManager, extender, idText, resumeChange, newFiles);
  if (result != NO_ERROR) return result;
  undoSelections = new (std::nothrow) DSelectionChange(DSelectionChange::kUndoSide, selectionManager);
  redoSelections = new (std::nothrow) DSelectionChange(DSelectionChange::kRedoSide, selectionManager);
  if (undoSelections == nullptr || redoSelections == nullptr) return wdmErrMemoryError;
  result = undoSelections->Load(extender, idText, resumeChange);
  if (result == NO_ERROR) result = redoSelections->Load(extender, idText, resumeChange);
  return result;
}

BrmResult DWordModelBase::UnloadGeneralChangeObjects(bool remove) {
  BrmResult result = NO_ERROR;
  // The loop goes on after a failure so that each file gets its UnLoad, and the first error is the
  // one returned. The objects themselves stay until the next load or the destructor.
  for (DSelectionChange* file : {undoSelections, redoSelections}) {
    if (file == nullptr) continue;
    BrmResult unloaded = file->UnLoad(remove);
    if (result == NO_ERROR) result = unloaded;
  }
  if (changeLog != nullptr) {
    BrmResult unloaded = changeLog->UnLoad(remove);
    if (result == NO_ERROR) result = unloaded;
  }
  return result;
}

// ---- messages -----------------------------------------------------------------------------------

BrmResult DWordModelBase::Broadcast(uint32_t channel, IMessage* message) {
  // Callers pass the result of a nothrow new straight in, so a null message means that memory ran
  // out. A missing extender or listener manager only means that nobody is listening, and counts as
  // success.
  if (message == nullptr) return wdmErrMemoryError;
  DListenerManager* listeners = extender != nullptr ? extender->GetListenerManager() : nullptr;
  return listeners != nullptr ? listeners->BroadcastMessage(channel, message) : NO_ERROR;
}

BrmResult DWordModelBase::BroadcastChangeNotice(bool start) {
  DMessage* message = start ? static_cast<DMessage*>(new (std::nothrow) DStartChangeNotifyMessage())
                            : static_cast<DMessage*>(new (std::nothrow) DEndChangeNotifyMessage());
  BrmResult result = Broadcast(kChannelChange, message);
  if (message != nullptr) message->Release();
  return result;
}

// ---- linked changes -----------------------------------------------------------------------------

BrmResult DWordModelBase::StartLinkedChange(DataChangeType kind, bool forceNew) {
  if (changeLog == nullptr) return generalErrNotInitialized;
  // An open change is handled in one of three ways: forceNew ends it and goes on to begin another
  // below, the same kind is joined without a new notice, and a different kind goes to LinkChange,
  // which opens the next record and sends the notices itself.
  if (changeLog->IsInChange()) {
    BrmResult result = NO_ERROR;
    if (forceNew)
      result = EndLinkedChange();
    else if (changeLog->GetKind() == kind)
      return NO_ERROR;
    else
      result = LinkChange(kind);
    if (result != NO_ERROR || changeLog->IsInChange()) return result;
  }
  const uint32_t current = changeLog->GetCurrentChangeNumber();
  const uint32_t count = changeLog->GetChangeCount();
  // Both selection files are checked against the log's numbers before the run begins, so a failure
  // returns with no new change begun and no start notice sent.
  BrmResult result = undoSelections->ValidateChangeFile(current, count);
  if (result == NO_ERROR) result = redoSelections->ValidateChangeFile(current, count);
  if (result != NO_ERROR) return result;
  changeLog->BeginChangeRun();
  changeLog->SetKind(kind);
  if (selectionManager->GetCount() > 1) changeLog->SetFlag(DGenericChange::kSeveralSelections, true);
  if (autoSaveTimer == kNoTimer) CreateAutoSaveTimer();
  return BroadcastChangeNotice(true);
}

// Closes the current record and opens another without ending the run or flushing the files. With
// no change open it starts one instead; StartLinkedChange calls back here only when one is open,
// so the two cannot call each other endlessly.
BrmResult DWordModelBase::LinkChange(DataChangeType kind) {
  if (changeLog == nullptr) return generalErrNotInitialized;
  if (!changeLog->IsInChange()) return StartLinkedChange(kind, true);
  // The flags are read before EndChange because the next record has to carry them on; the kind is
  // set afresh.
  const bool severalSelections = changeLog->GetFlag(DGenericChange::kSeveralSelections);
  const bool severalPlaces = changeLog->GetFlag(DGenericChange::kSeveralPlaces);
  BrmResult result = changeLog->EndChange();
  if (result == NO_ERROR) result = BroadcastChangeNotice(false);
  if (result != NO_ERROR) return result;
  changeLog->BeginChange();
  changeLog->SetFlag(DGenericChange::kSeveralSelections, severalSelections);
  changeLog->SetFlag(DGenericChange::kSeveralPlaces, severalPlaces);
  changeLog->SetKind(kind);
  return BroadcastChangeNotice(true);
}

// A record that could not be written still ends the change everywhere, so that every data object
// and the save state stay on the same number.
BrmResult DWordModelBase::EndLinkedChange() {
  if (changeLog == nullptr) return generalErrNotInitialized;
  BrmResult result = changeLog->EndChangeRun();
  BrmResult ended = BroadcastChangeNotice(false);
  if (result == NO_ERROR) result = ended;
  // The files are flushed only when both the record and the notice succeeded.
  if (result == NO_ERROR) result = FlushChangeFiles();
  return result;
}

BrmResult DWordModelBase::ConditionallyEndLinkedChange() {
  return changeLog != nullptr && changeLog->IsInChange() ? EndLinkedChange() : NO_ERROR;
}

BrmResult DWordModelBase::FlushChangeFiles() {
  BrmResult result = changeLog != nullptr ? changeLog->FlushChangeFile() : NO_ERROR;
  if (result == NO_ERROR && undoSelections != nullptr) result = undoSelections->FlushChangeFile();
  if (result == NO_ERROR && redoSelections != nullptr) result = redoSelections->FlushChangeFile();
  DDataMessenger* messenger = nullptr;
  // A failing GetDataMessengerPointer is not reported as an error; the notification is just not
  // sent. Data objects are told to flush only after the files above were flushed without error.
  if (result == NO_ERROR && GetDataMessengerPointer(&messenger) == NO_ERROR && messenger != nullptr)
    result = messenger->SendFlushChangeFileNotification();
  return result;
}

BrmResult DWordModelBase::StartFormatEdit(uint32_t* startChange) {
  if (startChange == nullptr) return generalErrInvalidParameter;
  // The open change is ended before the number is read, so that EndFormatEdit can tell by
  // comparison whether the edit recorded anything.
  BrmResult result = ConditionallyEndLinkedChange();
  *startChange = changeLog != nullptr ? changeLog->GetCurrentChangeNumber() : 0;
  return result;
}

BrmResult DWordModelBase::EndFormatEdit(uint32_t startChange, const DSelection& selection, bool listFormat) {
  BrmResult result = NO_ERROR;
  if (selectionManager->GetCount() > 0 && !selection.IsInsertionPoint()) {
    // A number that still equals startChange means that nothing was recorded. With startChange 7
    // and a current number of 9, the selections are stored under 7 on both sides; a list format
    // skips this step and leaves the message's kind alone.
    if (changeLog->GetCurrentChangeNumber() != startChange && !listFormat) {
      result = undoSelections->Store(startChange);
      if (result == NO_ERROR) result = redoSelections->Store(startChange);
      dataChangeMessage->SetKind(kChangeFormat);
    }
    const DomainType story = static_cast<DomainType>(selectionManager->GetStory());
    int textboxId = DGenericChange::kNoTextbox;
    if (result == NO_ERROR && story == kDomainTextbox)
      result = GetTextboxIDByOffset(story, selection.start, &textboxId);
    const DSelection ordered = selection.Ordered();
    if (result == NO_ERROR)
      result = dataChangeMessage->StoreInitialSelection(story, textboxId, ordered.start, ordered.end);
    if (result == NO_ERROR) result = UpdateDataChangeForAutoNumberFormat();
    if (result == NO_ERROR) result = BroadcastDataChange();
  } else {
    dataChangeMessage->InitDataChanges();
  }
  // The change is ended even when a step above failed, or it would stay open into the next edit;
  // the earlier error is the one returned.
  BrmResult ended = ConditionallyEndLinkedChange();
  return result != NO_ERROR ? result : ended;
}

// The setting is held twice, as a flag of the change log and in the pending data-change message,
// so both are switched together. The log may be absent, but InitGeneralObjects must have made the
// message.
void DWordModelBase::SetRedrawRangeUpParagraphExtension(bool on) {
  if (changeLog != nullptr) changeLog->SetFlag(DGenericChange::kRedrawFromParagraphStart, on);
  if (on)
    dataChangeMessage->AddFlags(DDataChangeMessage::kExtendToParagraphStart);
  else
    dataChangeMessage->RemoveFlags(DDataChangeMessage::kExtendToParagraphStart);
}

void DWordModelBase::SetRedrawRangeDownParagraphExtension(bool on) {
  if (changeLog != nullptr) changeLog->SetFlag(DGenericChange::kRedrawToParagraphEnd, on);
  if (on)
    dataChangeMessage->AddFlags(DDataChangeMessage::kExtendToParagraphEnd);
  else
    dataChangeMessage->RemoveFlags(DDataChangeMessage::kExtendToParagraphEnd);
}

BrmResult DWordModelBase::SetPredictiveTextMode(bool on) {
  predictiveTextMode = on;
  return NO_ERROR;
}

// Takes effect when the document's structures are loaded.
BrmResult DWordModelBase::SetLTNLocale(LTNLocale* names) {
  locale = names;
  return NO_ERROR;
}

// ---- selections ---------------------------------------------------------------------------------

BrmResult DWordModelBase::ReplaceSelectionSet(unsigned count, const DSelection* selections, bool userChange) {
  if (selectionManager == nullptr) return generalErrNotInitialized;
  if (count > 0 && selections == nullptr) return generalErrInvalidParameter;
  BrmResult result = NO_ERROR;
  // In predictive-text mode a selection made by the user links a text change to the open one;
  // otherwise the open change ends. This comes before the set is touched, so a failure leaves the
  // old selection in place.
  if (userChange) result = predictiveTextMode ? LinkChange(kChangeText) : ConditionallyEndLinkedChange();
  if (result != NO_ERROR) return result;
  selectionManager->ClearAll();
  // The story is taken from the domain manager and not from the caller, so the right domain must
  // be current before this call.
  selectionManager->SetStory(domainManager->GetCurrentDomain());
  ClearRevision(&currentRevision);
  for (unsigned i = 0; i < count && result == NO_ERROR; ++i)
    result = selectionManager->Add(selections[i].start, selections[i].end);
  return result;
}

BrmResult DWordModelBase::GetTotalNumChars(unsigned* count) const {
  if (count == nullptr) return generalErrInvalidParameter;
  return GetFibTotalTextCount(count);
}


ISelectionChanger* DWordModelBase::GetSelectionChanger() { return &selectionChanger; }

BrmResult DWordModelBase::GetSelection(DomainType story, unsigned* count, const DSelection** selections) {
  // A story other than the selection's is answered with count 0 and a null array. The array handed
  // out is the manager's own, which the next selection overwrites. Either output pointer may be
  // null.
  const bool match = selectionManager != nullptr && selectionManager->GetStory() == story;
  if (count != nullptr) *count = match ? selectionManager->GetCount() : 0;
  if (selections != nullptr) *selections = match ? selectionManager->GetAll() : nullptr;
  return NO_ERROR;
}

BrmResult DWordModelBase::GetSelectionDomain(DomainType* story) {
  if (story == nullptr) return generalErrInvalidParameter;
  // The manager keeps its story after the set is emptied, so the count has to be checked too.
  const bool none = selectionManager == nullptr || selectionManager->GetCount() == 0;
  *story = none ? kDomainNone : static_cast<DomainType>(selectionManager->GetStory());
  return NO_ERROR;
}

BrmResult DWordModelBase::SetSelection(DomainType story, unsigned count, const DSelection* selections,
                                       SelectionSourceType source, unsigned visibleStart, unsigned visibleEnd) {
  return SetSelection(story, count, selections, source, true, visibleStart, visibleEnd);
}

BrmResult DWordModelBase::SetSelection(DomainType story, unsigned count, const DSelection* selections,
                                       SelectionSourceType source, bool userChange, unsigned visibleStart,
                                       unsigned visibleEnd) {
  // The selection moves in up to four steps: the old insertion point is reported as leaving, a
  // story being left is cleared, the new set is installed, and the new insertion point is
  // reported. ConditionallySendCursorChangeMessage reads the live set, so the first report must
  // come before the passes and the last after them.
  if (selectionManager == nullptr) return generalErrNotInitialized;
  // Entries past the first 1000 are dropped without an error.
  if (count > DSelectionManager::kMaxSelections) count = DSelectionManager::kMaxSelections;
  // The steps below read an entry for each index under count, so a null array must go with a count
  // of 0.
  if (selections == nullptr) count = 0;
  bool stationary = false;
  IsStationaryInsertionPoint(story, count, selections, &stationary);
  // The views hear that the insertion point leaves its place whenever the selection moves.
  BrmResult result = NO_ERROR;
  if (!stationary) result = ConditionallySendCursorChangeMessage(source, false);
  const DomainType oldStory = static_cast<DomainType>(selectionManager->GetStory());
  // A selection message carries one story, so the old story needs a pass of its own to have its
  // ranges redrawn as unselected.
  if (result == NO_ERROR && story != oldStory)
    result = SelectionPass(oldStory, 0, nullptr, source, userChange, visibleStart, visibleEnd);
  if (result == NO_ERROR)
    result = SelectionPass(story, count, selections, source, userChange, visibleStart, visibleEnd);
  if (result == NO_ERROR && !stationary) result = ConditionallySendCursorChangeMessage(source, true);
  return result;
}

BrmResult DWordModelBase::SelectionPass(DomainType story, unsigned count, const DSelection* selections,
                                        SelectionSourceType source, bool userChange, unsigned visibleStart,
                                        unsigned visibleEnd) {
  auto* message = new (std::nothrow) DSelectionChangeMessage();
  if (message == nullptr) return wdmErrMemoryError;
  message->SetSource(source);
  // The ranges come from comparing the old set with the new one, so this must run before
  // SetSelectionInternal replaces the old set. The broadcast comes last and is left out when no
  // range changed.
  BrmResult result = SetUpSelectionChange(message, story, count, selections, visibleStart, visibleEnd);
  if (result == NO_ERROR) result = SetDataDomain(story);
  if (result == NO_ERROR) result = SetSelectionInternal(count, selections, userChange);
  if (result == NO_ERROR && message->GetCount() > 0) result = Broadcast(kChannelSelection, message);
  message->Release();
  return result;
}

// The ranges whose look changes, entry by entry: a range appearing or going, the part between two
// ends that moved, or the whole of both when the start moved.
BrmResult DWordModelBase::SetUpSelectionChange(DSelectionChangeMessage* message, DomainType story, unsigned count,
                                               const DSelection* selections, unsigned visibleStart,
                                               unsigned visibleEnd) {
  message->SetStory(story);
  const unsigned oldCount = selectionManager->GetCount();
  const DSelection* old = selectionManager->GetAll();
  const unsigned larger = oldCount > count ? oldCount : count;
  const bool unbounded = visibleStart == kNoLimit || visibleEnd == kNoLimit;
  for (unsigned i = 0; i < larger; ++i) {
    // Insertion points count as absent here; ConditionallySendCursorChangeMessage reports a single
    // one separately.
    const bool oldPresent = i < oldCount && !old[i].IsInsertionPoint();
    const bool newPresent = i < count && !selections[i].IsInsertionPoint();
    DSelection range{};
    if (!oldPresent && !newPresent) continue;
    if (oldPresent != newPresent) {
      range = (oldPresent ? old[i] : selections[i]).Ordered();
    } else if (old[i].start == selections[i].start) {
      // The start stayed and only the end moved: 10-20 becoming 10-30 redraws 20-30, and a
      // selection dragged from 10-5 across to 10-20 redraws 5-20.
      if (old[i].end == selections[i].end) continue;
      range = DSelection{old[i].end, selections[i].end}.Ordered();
    } else {
      // When the start moved, the result also takes in any gap between the two: 10-20 becoming
      // 50-60 gives 10-60.
      const DSelection a = old[i].Ordered();
      const DSelection b = selections[i].Ordered();
      range = DSelection{a.start < b.start ? a.start : b.start, a.end > b.end ? a.end : b.end};
    }
    // Ranges that only touch the visible part are left out: for 100-200 visible, 50-100 and
    // 200-210 are skipped and 199-205 is kept. kNoLimit at either end turns the test off.
    if (!unbounded && !(range.start < visibleEnd && range.end > visibleStart)) continue;
    BrmResult result = message->AddRange(DRange{range.start, range.end}, larger);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DWordModelBase::ConditionallySendCursorChangeMessage(SelectionSourceType source, bool flag) {
  if (selectionManager->GetCount() != 1 || !selectionManager->GetAll()[0].IsInsertionPoint()) return NO_ERROR;
  auto* message = new (std::nothrow)
      DCursorChangeMessage(selectionManager->GetStory(), selectionManager->GetAll()[0].start, flag, source);
  BrmResult result = Broadcast(kChannelSelection, message);
  if (message != nullptr) message->Release();
  return result;
}

// The story is compared as well as the offset, since position 5 of one story is not position 5 of
// another.
BrmResult DWordModelBase::IsStationaryInsertionPoint(DomainType story, unsigned count, const DSelection* selections,
                                                     bool* stationary) const {
  if (stationary == nullptr) return NO_ERROR;
  *stationary = count == 1 && selections[0].IsInsertionPoint() && selectionManager->GetCount() == 1 &&
                selectionManager->GetStory() == story && selectionManager->GetAll()[0].IsInsertionPoint() &&
                selectionManager->GetAll()[0].start == selections[0].start;
  return NO_ERROR;
}

// The selected ranges are redrawn unselected. No change is begun or ended by it, even in
// predictive-text mode: undo and redo call it between their steps.
BrmResult DWordModelBase::BroadcastSelectionClear() {
  DomainType story = kDomainNone;
  GetSelectionDomain(&story);
  // An empty set is reported as kDomainNone, so with nothing selected no message goes out.
  if (story == kDomainNone) return NO_ERROR;
  return SetSelection(story, 0, nullptr, kSelectionSourceModel, false, kNoLimit, kNoLimit);
}

// The whole set is announced, not its difference from an earlier one, so the old ranges must have
// been cleared beforehand, as BroadcastSelectionClear does. Unlike SelectionPass, this also
// broadcasts an empty set, as a message without ranges.
BrmResult DWordModelBase::BroadcastUndoRedoSelection() {
  BrmResult result = NO_ERROR;
  const unsigned count = selectionManager->GetCount();
  const DSelection* selections = selectionManager->GetAll();
  if (count == 1 && selections[0].IsInsertionPoint()) {
    result = ConditionallySendCursorChangeMessage(kSelectionSourceModel, true);
  } else {
    auto* message = new (std::nothrow) DSelectionChangeMessage();
    if (message == nullptr) return wdmErrMemoryError;
    message->SetStory(selectionManager->GetStory());
    for (unsigned i = 0; i < count && result == NO_ERROR; ++i) {
      const DSelection ordered = selections[i].Ordered();
      result = message->AddRange(DRange{ordered.start, ordered.end}, count);
    }
    if (result == NO_ERROR) result = Broadcast(kChannelSelection, message);
    message->Release();
  }
  // The data-change message is initialised again even when the broadcast failed, and the
  // broadcast's error is the one returned.
  BrmResult reset = dataChangeMessage->InitDataChanges();
  return result != NO_ERROR ? result : reset;
}

// Gives a caller a copy whose positions can follow edits to the text: UpdateMaintainedSelection
// shifts it, and DestroyMaintainedSelection must free it, even when the count is 0.
BrmResult DWordModelBase::CreateMaintainedSelection(DSelection** copy, unsigned* count, DomainType* story) const {
  if (copy == nullptr || count == nullptr || story == nullptr) return generalErrInvalidParameter;
  uint32_t copied = 0;
  BrmResult result = selectionManager->GetCopy(copy, &copied);
  *count = copied;
  *story = static_cast<DomainType>(selectionManager->GetStory());
  return result;
}

void DWordModelBase::UpdateMaintainedSelection(DSelection* copy, unsigned count, DomainType copyStory,
                                               unsigned position, DomainType story, int delta) {
  if (copy == nullptr || story != copyStory) return;
  for (unsigned i = 0; i < count; ++i) {
    // An offset equal to position moves too, so inserting 5 characters at 20 turns 10-20 into
    // 10-25. A negative delta works through unsigned wrap-around: 50 with a delta of -3 becomes
    // 47.
    if (copy[i].start >= position) copy[i].start += static_cast<uint32_t>(delta);
    if (copy[i].end >= position) copy[i].end += static_cast<uint32_t>(delta);
  }
}

void DWordModelBase::DestroyMaintainedSelection(DSelection* copy) { std::free(copy); }

BrmResult DWordModelBase::RestrictSelectionToSubdocumentEntry(DSelection* documentSelection, DSelection* selection) {
  if (documentSelection == nullptr || selection == nullptr) return generalErrInvalidParameter;
  unsigned entryStart = 0;
  unsigned entryEnd = 0;
  unsigned documentStart = 0;
  // Only the start decides which entry the selection belongs to; the entry is looked up in
  // document positions, so the start is converted first and the entry's end is converted back.
  domainManager->DomainCP2DocumentCP(selection->start, &documentStart);
  BrmResult result = GetSubdocEntryRange(documentStart, &entryStart, &entryEnd);
  if (result != NO_ERROR) return result;
  uint32_t entryEndInStory = 0;
  domainManager->DocumentCP2DomainCP(entryEnd, &entryEndInStory, false);
  // An entry end of 0 is left alone, since subtracting 1 from it below would wrap round to a huge
  // number.
  if (entryEndInStory == 0 || selection->end < entryEndInStory) return NO_ERROR;
  // The end is pulled back to one position before the entry's end: with an entry end of 120 and a
  // selection end of 130, back is 11 and the end becomes 119; an end of 120 also becomes 119. The
  // document selection is shortened by the same amount to stay in step.
  const uint32_t back = selection->end - (entryEndInStory - 1);
  selection->end -= back;
  documentSelection->end -= back;
  return NO_ERROR;
}

}  // namespace lettrino
