#include "lanternarium-engine/action/DActionManager.h"

#include <new>

#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/model/ISlide.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

constexpr BrmResult kNoPresentation = ssActionErrInvalidParam;

}  // namespace

DActionManager::~DActionManager() {
  CloseFile();
  if (extender != nullptr) extender->Release();
}

BrmResult DActionManager::Init(IPlatformExtender* newExtender) {
  if (newExtender == nullptr) return generalErrNULLPointer;
  if (extender != nullptr) extender->Release();
  extender = newExtender;
  extender->AddRef();
  return NO_ERROR;
}

BrmResult DActionManager::InitModel(FileFormatType format) {
  if (modelFactory == nullptr) return ssdmErrFileNotRecognized;
  IModel* made = nullptr;
  BrmResult result = modelFactory(format, &made);
  if (result != NO_ERROR) return result;
  if (made == nullptr) return generalErrMemoryError;
  AttachModel(made);
  return NO_ERROR;
}

void DActionManager::AttachModel(IModel* newModel) {
  if (model != nullptr) model->Release();
  model = newModel;
}

BrmResult DActionManager::Fail(BrmResult result) {
  if (result == NO_ERROR || result == ssActionErrNoSelection) return result;
  CloseFile();
  return result;
}

BrmResult DActionManager::OpenFile(VFile*, VString*, FileSignature*, FileFormatType*) { return generalErrNotImplemented; }
BrmResult DActionManager::CreateFile(VFile*, FileFormatType, FileSignature*) { return generalErrNotImplemented; }

void DActionManager::CloseFile() {
  DestroyViews();
  if (model == nullptr) return;
  model->CloseFile();
  model->Release();
  model = nullptr;
}

BrmResult DActionManager::SaveFile(FileSignature*) { return model == nullptr ? kNoPresentation : generalErrNotImplemented; }
BrmResult DActionManager::SaveFileAs(VFile*, FileSignature*, bool) {
  return model == nullptr ? kNoPresentation : generalErrNotImplemented;
}
BrmResult DActionManager::CopyFileAs(VFile*) { return model == nullptr ? kNoPresentation : generalErrNotImplemented; }

BrmResult DActionManager::CreateSingleSlideFile(uint16_t index, const uint16_t* path) {
  if (model == nullptr) return kNoPresentation;
  uint16_t count = 0;
  BrmResult result = model->GetSlideCount(&count, true);
  if (result != NO_ERROR) return result;
  if (index >= count) return ssActionErrInvalidParam;
  return model->CreateSingleSlideFile(index, path);
}

BrmResult DActionManager::IsFileChanged(bool* changed) {
  if (model == nullptr) return kNoPresentation;
  return model->GetFileEdited(changed);
}

BrmResult DActionManager::SuspendFile() { return model == nullptr ? kNoPresentation : generalErrNotImplemented; }
BrmResult DActionManager::UnsuspendFile(VFile*, VString*, FileSignature*, bool*, bool, DataRecoveryPrefType, bool*,
                                        bool*) {
  return generalErrNotImplemented;
}
BrmResult DActionManager::CloseSuspendedFile(const FileSignature&, VFile*, bool) { return generalErrNotImplemented; }

BrmResult DActionManager::ReleaseMemory() { return model == nullptr ? kNoPresentation : model->ReleaseMemory(); }

BrmResult DActionManager::GetDocProperties(doc_props_t* properties) {
  if (model == nullptr) return kNoPresentation;
  return model->GetDocProperties(properties);
}

BrmResult DActionManager::IsPresentationOpen(bool* open) {
  if (open == nullptr) return generalErrNULLPointer;
  *open = model != nullptr;
  return NO_ERROR;
}

BrmResult DActionManager::GetDisplayableSlideCount(uint16_t* count) {
  if (model == nullptr) return kNoPresentation;
  return model->GetSlideCount(count, true);
}

BrmResult DActionManager::SlideIdOf(int32_t index, uint32_t* id) {
  if (model == nullptr) return kNoPresentation;
  uint16_t count = 0;
  BrmResult result = model->GetSlideCount(&count, true);
  if (result != NO_ERROR) return result;
  if (index < 0 || index >= count) return ssActionErrInvalidParam;
  return model->GetSlideID(static_cast<uint16_t>(index), id, true);
}

BrmResult DActionManager::SlideAt(int32_t index, ISlide** slide) {
  uint32_t id = 0;
  BrmResult result = SlideIdOf(index, &id);
  if (result != NO_ERROR) return result;
  *slide = nullptr;
  result = model->GetSlide(id, slide);
  if (result == NO_ERROR && *slide == nullptr) result = ssActionErrInvalidParam;
  return result;
}

BrmResult DActionManager::GetSlideTitle(uint16_t index, VString* title) {
  uint32_t id = 0;
  BrmResult result = SlideIdOf(index, &id);
  if (result != NO_ERROR) return result;
  return model->GetSlideTitle(id, title);
}

BrmResult DActionManager::GetSlideDimension(uint16_t index, uint32_t* width, uint32_t* height) {
  ISlide* slide = nullptr;
  BrmResult result = SlideAt(index, &slide);
  if (result != NO_ERROR) return result;
  result = slide->GetDimensions(width, height);
  slide->Release();
  return result;
}

BrmResult DActionManager::HasNote(int32_t index, bool* has) {
  if (model == nullptr || index < 0 || index > 0xFFFF) return ssActionErrInvalidParam;
  ISlide* slide = nullptr;
  BrmResult result = SlideAt(index, &slide);
  if (result != NO_ERROR) return result;
  result = slide->HasNote(has);
  slide->Release();
  return result;
}

BrmResult DActionManager::GetSlideNoteLength(int32_t index, uint32_t* length) {
  if (length == nullptr) return generalErrNULLPointer;
  ISlide* slide = nullptr;
  BrmResult result = SlideAt(index, &slide);
  if (result != NO_ERROR) return result;
  result = slide->GetNote(nullptr, length);
  slide->Release();
  return result;
}

BrmResult DActionManager::GetSlideNoteInParts(int32_t index, uint32_t start, uint16_t* buffer, uint32_t capacity,
                                              uint32_t* copied) {
  ISlide* slide = nullptr;
  BrmResult result = SlideAt(index, &slide);
  if (result != NO_ERROR) return result;
  result = slide->GetNoteInParts(start, buffer, capacity, copied);
  slide->Release();
  return result;
}

BrmResult DActionManager::GetSlideOutline(int32_t index, SlideOutlineData** items, int32_t* count) {
  if (model == nullptr) return kNoPresentation;
  return model->GetSlideOutline(index, items, count);
}

void DActionManager::ReleaseSlideOutline(SlideOutlineData** items) {
  if (model != nullptr) model->ReleaseSlideOutline(items);
}

BrmResult DActionManager::InsertSlideAtIndex(int32_t index) {
  if (model == nullptr) return kNoPresentation;
  return Fail(model->InsertSlideAtIndex(index));
}

BrmResult DActionManager::DuplicateSlide() { return model == nullptr ? kNoPresentation : Fail(model->DuplicateSlide()); }
BrmResult DActionManager::DeleteSlide() { return model == nullptr ? kNoPresentation : Fail(model->DeleteSlide()); }

BrmResult DActionManager::SetSlideOrder(const uint32_t* order) {
  if (model == nullptr) return kNoPresentation;
  if (order == nullptr) return generalErrNULLPointer;
  uint16_t count = 0;
  BrmResult result = model->GetSlideCount(&count, true);
  if (result != NO_ERROR) return result;
  uint32_t* ids = new (std::nothrow) uint32_t[count + 1u];
  if (ids == nullptr) return generalErrMemoryError;
  for (uint16_t i = 0; i < count && result == NO_ERROR; ++i) {
    result = model->GetSlideID(static_cast<uint16_t>(order[i]), &ids[i], true);
  }
  if (result == NO_ERROR) result = Fail(model->SetSlideOrder(ids));
  delete[] ids;
  return result;
}

BrmResult DActionManager::EnterText(VString*) { return model == nullptr ? generalErrNotInitialized : generalErrNotImplemented; }
BrmResult DActionManager::EnterBackspace() { return EnterText(nullptr); }
BrmResult DActionManager::EnterForwardDelete() { return EnterText(nullptr); }
BrmResult DActionManager::EnterReturn() { return EnterText(nullptr); }
BrmResult DActionManager::EnterSoftReturn() { return EnterText(nullptr); }
BrmResult DActionManager::EnterTab(bool) { return EnterText(nullptr); }
BrmResult DActionManager::Cut(VFile* clipboard) { return model == nullptr ? kNoPresentation : Fail(model->Cut(clipboard)); }
BrmResult DActionManager::Copy(VFile* clipboard) { return model == nullptr ? kNoPresentation : Fail(model->Copy(clipboard)); }
BrmResult DActionManager::Paste(VFile* clipboard) { return model == nullptr ? kNoPresentation : Fail(model->Paste(clipboard)); }
BrmResult DActionManager::Undo() { return model == nullptr ? kNoPresentation : Fail(model->Undo()); }
BrmResult DActionManager::Redo() { return model == nullptr ? kNoPresentation : Fail(model->Redo()); }
BrmResult DActionManager::PromoteItem() { return model == nullptr ? kNoPresentation : Fail(model->Promote()); }
BrmResult DActionManager::DemoteItem() { return model == nullptr ? kNoPresentation : Fail(model->Demote()); }

BrmResult DActionManager::IsEditTypePossible(ConditionalEditType kind, bool* possible) {
  if (possible == nullptr) return generalErrNULLPointer;
  if (model == nullptr) return kNoPresentation;
  static constexpr uint32_t kMasks[] = {0x04000000, 0x04000000, 0x80000000, 0x40000000,
                                        0x20000000, 0x10000000, 0x08000000};
  if (kind < kEditCut || kind > kEditDemote) return generalErrInvalidParameter;
  uint32_t actions = 0;
  BrmResult result = model->GetOptionalDataActions(kMasks[kind], &actions);
  if (result == NO_ERROR) *possible = (actions & kMasks[kind]) != 0;
  return result;
}

BrmResult DActionManager::InitializeFindReplace(lntr_view_mode mode, int32_t slide, lntr_find_procedure_flags flags) {
  if (model == nullptr) return kNoPresentation;
  return model->InitializeFindReplace(mode, slide, flags);
}

BrmResult DActionManager::SetFindReplaceParameters(VString* search, VString* replacement, lntr_find_replace_flags flags) {
  if (model == nullptr) return kNoPresentation;
  return model->SetFindReplaceParameters(search, replacement, flags);
}

BrmResult DActionManager::FindNext(lntr_find_status* status, lntr_find_result* result) {
  if (model == nullptr) return kNoPresentation;
  return model->FindNext(status, result);
}

BrmResult DActionManager::Replace(lntr_find_status* status, lntr_find_result* result) {
  if (model == nullptr) return kNoPresentation;
  bool replaced = false;
  return model->DoReplace(status, result, &replaced);
}

BrmResult DActionManager::ReplaceAll(lntr_find_status* status, int32_t* count) {
  if (model == nullptr) return kNoPresentation;
  uint32_t replaced = 0;
  BrmResult result = model->DoReplaceAll(status, &replaced);
  if (result == NO_ERROR && count != nullptr) *count = static_cast<int32_t>(replaced);
  return result;
}

BrmResult DActionManager::GetFoundRegion(DRect**, uint32_t*) { return model == nullptr ? kNoPresentation : generalErrNotImplemented; }

BrmResult DActionManager::EndFindReplace() { return model == nullptr ? kNoPresentation : model->EndFindReplace(); }

}  // namespace lanternarium
