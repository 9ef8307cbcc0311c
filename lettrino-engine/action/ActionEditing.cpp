// The editing, clipboard, selection and pointer commands of the action manager: each checks the
// document, the edit mode and the pointer sequence, calls the model or the view, and sorts a
// failure into one that keeps the document and one that tears it down.
#include "lettrino-engine/action/DActionManager.h"

#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/view/DLTNView.h"
#include "package/DVector.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace action_editing {

// One Windows-1252 character as the model's replacement text.
BrmResult OneCharacter(char value, VString* text) { return text->SetString(&value, 1, VString::kEncodingWindows1252); }

}  // namespace action_editing

// Without an app state the mode is kEditModeStarting, so commands that ask for kEditModeNormal do
// nothing.
int32_t DActionManager::EditMode() const {
  return appState != nullptr ? appState->GetAppEditMode() : DAppState::kEditModeStarting;
}

// MouseDown sets pointerDown when it succeeds and MouseUp clears it, so commands that check here
// are refused between a press and its release.
BrmResult DActionManager::EnsureProperMouseEventSequence() const {
  return pointerDown ? generalErrImproperMouseSeq : NO_ERROR;
}

// The common path of typing, deleting and correcting. A negative mode means any edit mode;
// otherwise a mismatch returns NO_ERROR without touching the text, so success does not prove that
// something changed.
BrmResult DActionManager::ReplaceSelection(const VString* text, unsigned flags, int32_t mode) {
  if (model == nullptr) return wpActionErrInvalidParam;
  if (mode >= 0 && EditMode() != mode) return NO_ERROR;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = model->SetText(text, flags);
  // The error of a pending pointer passes through here too, and HandleError returns it without
  // closing the document.
  return HandleError(result);
}

BrmResult DActionManager::EnterText(VString* text) {
  if (text == nullptr) return wpActionErrInvalidParam;
  return ReplaceSelection(text, 0, DAppState::kEditModeNormal);
}

BrmResult DActionManager::EnterControlCharacter(char character) {
  if (model == nullptr) return wpActionErrInvalidParam;
  VString text;
  const BrmResult result = action_editing::OneCharacter(character, &text);
  // A failure to build the string is returned directly, as the document has not been touched yet.
  return result != NO_ERROR ? result : ReplaceSelection(&text, 0, DAppState::kEditModeNormal);
}

BrmResult DActionManager::EnterReturn() { return EnterControlCharacter('\r'); }
BrmResult DActionManager::EnterSoftReturn() { return EnterControlCharacter('\v'); }
BrmResult DActionManager::EnterPageBreak() { return EnterControlCharacter('\f'); }

BrmResult DActionManager::EnterSmartTab(bool flag) {
  if (model == nullptr) return wpActionErrInvalidParam;
  VString text;
  const BrmResult result = action_editing::OneCharacter('\t', &text);
  // The flag chooses between two model flags, and -1 switches off the mode test, so a tab gets
  // through in modes where EnterText does nothing.
  return result != NO_ERROR ? result : ReplaceSelection(&text, flag ? 0x40 : 0x20, -1);
}

// Both deletions are replacements by a default-constructed string; they differ in the flag, 0 here
// and 1 for the forward delete.
BrmResult DActionManager::EnterBackspace() {
  const VString empty;
  return ReplaceSelection(&empty, 0, DAppState::kEditModeNormal);
}

BrmResult DActionManager::EnterForwardDelete() {
  const VString empty;
  return ReplaceSelection(&empty, 1, DAppState::kEditModeNormal);
}

BrmResult DActionManager::CorrectWord(VString* text) {
  if (text == nullptr) return wpActionErrInvalidParam;
  // The counterpart of EnterText: it acts in spell-check mode alone and is silently ignored
  // elsewhere.
  return ReplaceSelection(text, 0, DAppState::kEditModeSpellCheck);
}

BrmResult DActionManager::Undo() {
  if (model == nullptr) return wpActionErrInvalidParam;
  // The mode is tested before the pointer, so in another mode even a pending press gives NO_ERROR.
  if (EditMode() != DAppState::kEditModeNormal) return NO_ERROR;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = model->Undo();
  return HandleError(result);
}

BrmResult DActionManager::Redo() {
  if (model == nullptr) return wpActionErrInvalidParam;
  if (EditMode() != DAppState::kEditModeNormal) return NO_ERROR;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = model->Redo();
  return HandleError(result);
}

// Checked before the model is called, so no entry is written while another one is still open. An
// empty vector passes, and the first entry that fails decides the result.
BrmResult DActionManager::EnsureClipboardsAreClosed(DVector<CoreClipboard>* clipboards) {
  if (clipboards == nullptr) return generalErrInvalidParameter;
  for (unsigned i = 0; i < clipboards->GetCount(); ++i) {
    CoreClipboard entry{};
    BrmResult result = clipboards->GetItem(i, &entry);
    if (result != NO_ERROR) return result;
    if (entry.data == nullptr) return generalErrInvalidParameter;
    bool open = false;
    result = entry.data->IsOpen(&open);
    if (result != NO_ERROR) return result;
    if (open) return wpActionErrClipboardFileOpen;
  }
  return NO_ERROR;
}

BrmResult DActionManager::Copy(DVector<CoreClipboard>* clipboards) {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = EnsureClipboardsAreClosed(clipboards);
  if (result == NO_ERROR) result = model->Copy(clipboards);
  // Too little storage for a copy is returned past HandleError, so the document stays open. Copy
  // has no mode test, since it works in any edit mode.
  return result == wdmErrLowStorageCannotCopy ? result : HandleError(result);
}

BrmResult DActionManager::Cut(DVector<CoreClipboard>* clipboards) {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = EnsureClipboardsAreClosed(clipboards);
  // The mode is tested after the clipboards, so an open clipboard is reported even in a mode where
  // nothing would be cut.
  if (result == NO_ERROR && EditMode() != DAppState::kEditModeNormal) return NO_ERROR;
  if (result == NO_ERROR) result = model->Cut(clipboards);
  return HandleError(result);
}

BrmResult DActionManager::Paste(const CoreClipboard* clipboard) {
  if (model == nullptr || clipboard == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  bool open = false;
  // The null test has to come first, as IsOpen is called through the pointer.
  if (result == NO_ERROR) result = clipboard->data == nullptr ? generalErrInvalidParameter : clipboard->data->IsOpen(&open);
  if (result == NO_ERROR && open) result = wpActionErrClipboardFileOpen;
  if (result == NO_ERROR && EditMode() != DAppState::kEditModeNormal) return NO_ERROR;
  if (result == NO_ERROR) result = model->Paste(clipboard);
  return HandleError(result);
}

// Requires a model, which the callers have checked. A caret is a single selection whose start and
// end are equal, so offset 12 becomes {12, 12}.
BrmResult DActionManager::PlaceCaret(DomainType story, uint32_t offset) {
  ISelectionChanger* changer = model->GetSelectionChanger();
  if (changer == nullptr) return wpActionErrInvalidParam;
  const DSelection caret{offset, offset};
  return changer->SetSelection(story, 1, &caret, kSelectionSourceModel, kNoLimit, kNoLimit);
}

BrmResult DActionManager::SetSelectionToStartOfDocument() {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = PlaceCaret(kDomainMain, 0);
  return HandleError(result);
}

BrmResult DActionManager::SetSelectionToEndOfDocument() {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  // The last story of the document's reading order that holds text, before its final mark.
  DomainType story = kDomainMain;
  unsigned start = 0, end = 0;
  // Runs from the last story back to the first and stops at the first that is not empty. With
  // empty textboxes, endnotes and comments and footnotes from 0 to 25, the story is the footnotes
  // and end is 25. If all are empty the loop ends on the main story.
  for (DomainType candidate : {kDomainTextbox, kDomainEndnote, kDomainComment, kDomainFootnote, kDomainMain}) {
    if (result != NO_ERROR) break;
    result = model->GetDomainRange(candidate, &start, &end);
    story = candidate;
    if (result == NO_ERROR && start != end) break;
  }
  // One less than the end lies before the final mark, so 25 gives 24. The test for 0 keeps the
  // unsigned subtraction from wrapping.
  if (result == NO_ERROR) result = PlaceCaret(story, end > 0 ? end - 1 : 0);
  return HandleError(result);
}

BrmResult DActionManager::ClearSelection() {
  if (model == nullptr || view == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  DomainType story = kDomainMain;
  unsigned count = 0;
  const DSelection* selections = nullptr;
  if (result == NO_ERROR) result = model->GetSelectionDomain(&story);
  if (result == NO_ERROR) result = model->GetSelection(story, &count, &selections);
  // No selection is no error: the method returns without moving anything.
  if (result != NO_ERROR || count == 0 || selections == nullptr) return HandleError(result);
  // The caret goes to the end of the first selection; further selections are not looked at.
  uint32_t caret = selections[0].end;
  // At offset 0 there is no character before the caret, and caret - 1 would wrap.
  if (caret != 0) {
    // A caret after a paragraph or cell mark goes before it.
    IDataProvider::DCharType type = IDataProvider::kCharNothing;
    unsigned breakBits = 0;
    result = model->GetCharType(story, caret - 1, &type, &breakBits);
    // With a paragraph mark at 17, a caret at 18 moves to 17. It moves back by one mark at most.
    if (result == NO_ERROR && (type == IDataProvider::kCharParagraphEnd || type == IDataProvider::kCharCellEnd)) --caret;
  }
  if (result == NO_ERROR) result = PlaceCaret(story, caret);
  return HandleError(result);
}

BrmResult DActionManager::MouseDown(DPagination* pagination, ltn_view_mode viewMode, uint32_t button,
                                    uint32_t clickCount, uint32_t flags, const DPoint& point, bool* changed) {
  if (view == nullptr) return wpActionErrInvalidParam;
  // A second press before the release is refused, and the first one stays pending.
  if (pointerDown) return generalErrImproperMouseSeq;
  if (EditMode() == DAppState::kEditModeSpellCheck) return generalErrMouseDisabled;
  const BrmResult result = view->MouseDown(pagination, viewMode, button, clickCount, flags, point, changed);
  // Set on success alone, so a failed press needs no release and blocks no later command.
  if (result == NO_ERROR) pointerDown = true;
  return result == generalErrMouseDisabled ? result : HandleError(result);
}

BrmResult DActionManager::MouseMove(DPagination* pagination, const DPoint& point, bool* changed) {
  if (view == nullptr) return wpActionErrInvalidParam;
  if (!pointerDown || EditMode() == DAppState::kEditModeSpellCheck) return generalErrImproperMouseSeq;
  return HandleError(view->MouseMove(pagination, point, changed));
}

BrmResult DActionManager::MouseUp(DPagination* pagination, const DPoint& point, bool* changed) {
  // The document may have been closed between press and release, so a release without a view is no
  // error, unlike a press or a move.
  if (view == nullptr) return NO_ERROR;
  if (!pointerDown || EditMode() == DAppState::kEditModeSpellCheck) return generalErrImproperMouseSeq;
  // Cleared before the view is called, so a release that fails still ends the sequence and
  // commands are accepted again.
  pointerDown = false;
  return HandleError(view->MouseUp(pagination, point, changed));
}

BrmResult DActionManager::SelectLine(DPagination* pagination, ltn_view_mode viewMode, const DPoint& point) {
  if (view == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  bool changed = false;
  // A line is selected by a simulated click at the point, one press with flag 4 and its release.
  // The check above keeps it from mixing with a real press.
  if (result == NO_ERROR) result = MouseDown(pagination, viewMode, 0, 1, 4, point, &changed);
  if (result == NO_ERROR) result = MouseUp(pagination, point, &changed);
  return HandleError(result);
}

}  // namespace lettrino
