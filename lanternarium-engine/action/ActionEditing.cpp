// Typing, control characters, the clipboard files, undo and redo and indent changes. The model makes
// every edit; the action manager decides whether it may run and applies the error policy to failures.
#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/model/PptSelection.h"
#include "package/host/DAppStateBase.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

// Turns user edits into model calls. Typing and deletion first pass CanEditText(), which requires
// a model, a valid selection, the text editing mode and the model's consent; the other commands
// make their own choice of these checks. An edit that is merely not allowed ends with NO_ERROR and
// changes nothing, so success does not prove that the document changed. Failures of the edits
// themselves go through HandleError(), except a missing shape, which the caller receives
// unchanged.
constexpr uint16_t kParagraphEnd = 13;
constexpr uint16_t kLineBreak = 11;
// The application edit mode in which the presentation engine edits text (set when its extender starts).
constexpr DAppStateBase::AppEditMode kEditingMode = DAppStateBase::kEditModeCaretOnly;
// Text block types that take a line break for Return: title and centred title.
bool IsTitleType(uint32_t type) { return type == 0 || type == 6; }

// An edit's failure through the error policy; a missing shape is returned as it is.
bool PassesAsItIs(BrmResult code) { return code == NO_ERROR || code == ssdmErrXmlShapeNotFound; }

}  // namespace

// A missing extender or application state counts as "not allowed", so callers need no null checks
// of their own for these.
bool DActionManager::IsEditingAllowed() const {
  if (extender == nullptr) return false;
  const DAppStateBase* state = extender->GetAppState();
  return state != nullptr && state->GetAppEditMode() == kEditingMode;
}

// Uses the model without checking it, so callers test it for null first. A selection that was read
// but is not valid becomes an error here.
BrmResult DActionManager::ReadSelection(PptSelection* selection) {
  BrmResult result = model->GetSelection(selection);
  if (result != NO_ERROR) return result;
  return IsValidSelection(selection) ? NO_ERROR : ssActionErrNoSelection;
}

// The return value and the flag answer different questions: an error means the check itself
// failed, while NO_ERROR with false means the edit has to be skipped silently. The selection is
// read before the mode, so a missing selection is reported even when editing is off. The flag
// pointer must not be null.
BrmResult DActionManager::CanEditText(bool* can) {
  *can = false;
  if (model == nullptr) return ssActionErrInvalidParam;
  PptSelection selection{};
  BrmResult result = ReadSelection(&selection);
  if (result != NO_ERROR) return result;
  if (!IsEditingAllowed()) return NO_ERROR;
  return model->CheckCanEditInSelection(can, true);
}

BrmResult DActionManager::EnterText(VString* text, bool* entered) {
  // Cleared first, so the early returns below also report that nothing was entered. The pointer is
  // optional.
  if (entered != nullptr) *entered = false;
  if (text == nullptr) return generalErrInvalidParameter;
  bool can = false;
  BrmResult result = CanEditText(&can);
  if (result != NO_ERROR || !can) return result;
  // Converted in a copy, so the caller's string keeps its own encoding.
  VString wide;
  result = wide.Copy(*text);
  if (result == NO_ERROR) result = wide.Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  // The model counts 16-bit units, not bytes: "ab" takes 4 bytes and is passed as 2. A character
  // outside the basic plane counts as 2 units.
  result = model->SetText(wide.GetWideStringPointer(), wide.GetNumBytes() / 2, 0);
  // Taken from the model's own result before the error policy runs, so whatever HandleError()
  // returns cannot make a failed edit look entered.
  if (entered != nullptr) *entered = result == NO_ERROR;
  return PassesAsItIs(result) ? result : HandleError(result);
}

// Makes no checks: the caller must already have a positive answer from CanEditText(), which also
// guarantees a model.
BrmResult DActionManager::InsertControlCharacter(uint16_t character) {
  const BrmResult result = model->SetText(&character, 1, 0);
  return PassesAsItIs(result) ? result : HandleError(result);
}

BrmResult DActionManager::EnterReturn() {
  bool can = false;
  BrmResult result = CanEditText(&can);
  if (result != NO_ERROR || !can) return result;
  PptSelection selection{};
  // Read again because CanEditText() keeps its selection to itself, and here the slide and block
  // are needed.
  result = model->GetSelection(&selection);
  if (result != NO_ERROR) return HandleError(result);
  if (!IsValidSelection(&selection)) return NO_ERROR;
  // Decided before the slide is looked up: the notes block takes a paragraph end without its type
  // being asked for.
  if (selection.start.block == kNotesTextBlock) return InsertControlCharacter(kParagraphEnd);
  uint32_t id = 0;
  uint32_t type = 0;
  ISlide* slide = nullptr;
  result = model->GetSlideID(selection.start.slide, &id, true);
  if (result == NO_ERROR) result = model->GetSlide(id, &slide);
  // Success without a slide is turned into an error, so the type query below is never made on a
  // null pointer.
  if (result == NO_ERROR && slide == nullptr) result = ssActionErrInvalidParam;
  if (result == NO_ERROR) result = slide->GetTextBlockType(selection.start.block, &type);
  // Released before the result is tested, so the reference is also given back when the type query
  // failed.
  if (slide != nullptr) slide->Release();
  if (result != NO_ERROR) return HandleError(result);
  // In a title, Return must not start a new paragraph: types 0 and 6 get character 11, any other
  // type, such as 1, gets 13.
  return InsertControlCharacter(IsTitleType(type) ? kLineBreak : kParagraphEnd);
}

BrmResult DActionManager::EnterSoftReturn() {
  bool can = false;
  BrmResult result = CanEditText(&can);
  if (result != NO_ERROR || !can) return result;
  return InsertControlCharacter(kLineBreak);
}

BrmResult DActionManager::EnterBackspace() {
  bool can = false;
  BrmResult result = CanEditText(&can);
  if (result != NO_ERROR || !can) return result;
  // No text and length 0 make this a deletion; the last argument picks the direction, 2 for
  // backspace and 1 for forward delete, while typing passes 0.
  result = model->SetText(nullptr, 0, 2);
  return PassesAsItIs(result) ? result : HandleError(result);
}

BrmResult DActionManager::EnterForwardDelete() {
  bool can = false;
  BrmResult result = CanEditText(&can);
  if (result != NO_ERROR || !can) return result;
  result = model->SetText(nullptr, 0, 1);
  return PassesAsItIs(result) ? result : HandleError(result);
}

BrmResult DActionManager::EnterTab(bool shift) {
  if (model == nullptr) return ssActionErrInvalidParam;
  // Checked here because PromoteItem() and DemoteItem() do not look at the edit mode themselves.
  if (!IsEditingAllowed()) return NO_ERROR;
  return shift ? DemoteItem() : PromoteItem();
}

BrmResult DActionManager::CopyOrCut(VFile* clipboard, bool cut) {
  if (clipboard == nullptr) return ssActionErrInvalidParam;
  // The file is emptied before the remaining checks, so a call that ends early leaves it empty and
  // not with the contents of an earlier copy.
  BrmResult result = clipboard->SetFileSize(0);
  // Setting the size does not have to move the file position, so writing is made to start at 0
  // explicitly.
  if (result == NO_ERROR) result = clipboard->Seek(0u);
  if (result != NO_ERROR) return result;
  if (model == nullptr) return ssActionErrInvalidParam;
  // Copying changes nothing in the document and is therefore allowed outside the editing mode.
  if (cut && !IsEditingAllowed()) return NO_ERROR;
  PptSelection selection{};
  result = ReadSelection(&selection);
  if (result != NO_ERROR) return result;
  // Only a range inside one text block of one slide goes to the clipboard.
  if (IsSelectionInsertionPoint(selection) || selection.start.slide != selection.end.slide ||
      selection.start.block != selection.end.block) {
    return NO_ERROR;
  }
  result = cut ? model->Cut(clipboard) : model->Copy(clipboard);
  return PassesAsItIs(result) ? result : HandleError(result);
}

BrmResult DActionManager::Copy(VFile* clipboard) { return CopyOrCut(clipboard, false); }
BrmResult DActionManager::Cut(VFile* clipboard) { return CopyOrCut(clipboard, true); }

BrmResult DActionManager::Paste(VFile* clipboard) {
  if (clipboard == nullptr || model == nullptr) return ssActionErrInvalidParam;
  if (!IsEditingAllowed()) return NO_ERROR;
  bool can = false;
  BrmResult result = model->CheckCanEditInSelection(&can, true);
  // Unlike in CanEditText(), a failure of this check goes through the error policy.
  if (result != NO_ERROR) return HandleError(result);
  PptSelection selection{};
  result = ReadSelection(&selection);
  // The selection's error is tested before the model's refusal, so a missing selection is reported
  // even when the text cannot be edited.
  if (result != NO_ERROR || !can) return result;
  result = model->Paste(clipboard);
  return PassesAsItIs(result) ? result : HandleError(result);
}

BrmResult DActionManager::Undo() {
  if (model == nullptr) return ssActionErrInvalidParam;
  if (!IsEditingAllowed()) return NO_ERROR;
  // Needs no selection check, unlike the text edits: what to undo does not depend on where the
  // caret is now.
  const BrmResult result = model->Undo();
  return PassesAsItIs(result) ? result : HandleError(result);
}

BrmResult DActionManager::Redo() {
  if (model == nullptr) return ssActionErrInvalidParam;
  if (!IsEditingAllowed()) return NO_ERROR;
  const BrmResult result = model->Redo();
  return PassesAsItIs(result) ? result : HandleError(result);
}

BrmResult DActionManager::PromoteItem() {
  if (model == nullptr) return ssActionErrInvalidParam;
  // The contents are not used afterwards; reading it makes sure that a valid selection exists
  // before the model is asked to change the level.
  PptSelection selection{};
  BrmResult result = ReadSelection(&selection);
  if (result != NO_ERROR) return result;
  bool possible = false;
  // The model decides whether the change is possible, and a refusal ends with NO_ERROR and no
  // edit.
  result = IsEditTypePossible(kEditPromote, &possible);
  if (result != NO_ERROR || !possible) return result;
  result = model->Promote();
  return PassesAsItIs(result) ? result : HandleError(result);
}

BrmResult DActionManager::DemoteItem() {
  if (model == nullptr) return ssActionErrInvalidParam;
  PptSelection selection{};
  BrmResult result = ReadSelection(&selection);
  if (result != NO_ERROR) return result;
  bool possible = false;
  result = IsEditTypePossible(kEditDemote, &possible);
  if (result != NO_ERROR || !possible) return result;
  result = model->Demote();
  return PassesAsItIs(result) ? result : HandleError(result);
}

BrmResult DActionManager::IsEditTypePossible(ConditionalEditType kind, bool* possible) {
  if (possible == nullptr || model == nullptr) return ssActionErrInvalidParam;
  // Indexed by the enumerator's value, so the entries must follow the order of the enum, and a new
  // kind needs its own entry and a wider range check below. Kinds 0 and 1 share a bit and
  // therefore get the same answer.
  static constexpr uint32_t kMasks[] = {0x04000000, 0x04000000, 0x80000000, 0x40000000,
                                        0x20000000, 0x10000000, 0x08000000};
  // A kind outside the range gets mask 0. The table is then not read, and the answer is false
  // whatever bits the model returns.
  const uint32_t mask = kind >= kEditCut && kind <= kEditDemote ? kMasks[kind] : 0;
  *possible = false;
  uint32_t actions = 0;
  const BrmResult result = model->GetOptionalDataActions(mask, &actions);
  // Bits other than the requested one are ignored: with mask 0x80000000, an answer of 0x40000000
  // still means not possible. On failure the flag keeps its false.
  if (result == NO_ERROR) *possible = (actions & mask) != 0;
  return result;
}

}  // namespace lanternarium
