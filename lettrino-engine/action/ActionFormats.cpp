// The format, style, font and indent commands of the action manager: reads work in any edit mode,
// changes only in edit mode 3 and never while a pointer-down is pending; failures go through
// HandleError.
#include "lettrino-engine/action/DActionManager.h"

#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "platform/core/VString.h"

namespace lettrino {

// Reads and changes formats, styles, indents and fonts through the model. The changes share
// RunEdit, which returns NO_ERROR without an edit in the wrong mode, refuses during a press, and
// then calls the function with the untyped argument. That call ends before RunEdit returns, so
// callers may pass the address of a local, but the lambda must cast it back to the type that was
// passed. The reads call the model themselves.
BrmResult DActionManager::RunEdit(BrmResult (*edit)(IModel*, void*), void* argument) {
  if (model == nullptr) return wpActionErrInvalidParam;
  if (EditMode() != DAppState::kEditModeNormal) return NO_ERROR;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = edit(model, argument);
  return HandleError(result);
}

BrmResult DActionManager::GetCharacterFormat(DCharFormat* format) {
  if (model == nullptr) return wpActionErrInvalidParam;
  // Nothing to fill in counts as success, while a missing document is an error.
  if (format == nullptr) return NO_ERROR;
  DomainType story = kDomainMain;
  // Formats are kept by story, so the one that holds the selection is found first.
  BrmResult result = model->GetSelectionDomain(&story);
  if (result == NO_ERROR) result = model->GetCharacterFormat(story, format);
  return HandleError(result);
}

BrmResult DActionManager::GetParagraphFormat(DParaFormat* format) {
  if (model == nullptr) return wpActionErrInvalidParam;
  if (format == nullptr) return NO_ERROR;
  DomainType story = kDomainMain;
  BrmResult result = model->GetSelectionDomain(&story);
  if (result == NO_ERROR) result = model->GetParagraphFormat(story, format);
  return HandleError(result);
}

BrmResult DActionManager::SetCharacterFormat(DCharFormat* format) {
  // Without a model the call goes on to RunEdit, which reports the missing document; the lambda
  // therefore never gets a null format.
  if (model != nullptr && format == nullptr) return NO_ERROR;
  return RunEdit([](IModel* m, void* f) { return m->SetCharacterFormat(static_cast<DCharFormat*>(f)); }, format);
}

BrmResult DActionManager::SetParagraphFormat(DParaFormat* format) {
  if (model != nullptr && format == nullptr) return NO_ERROR;
  return RunEdit([](IModel* m, void* f) { return m->SetParagraphFormat(static_cast<DParaFormat*>(f)); }, format);
}

BrmResult DActionManager::ClearStyles() {
  return RunEdit([](IModel* m, void*) { return m->ClearStyles(); }, nullptr);
}

BrmResult DActionManager::IncreaseIndent() {
  return RunEdit([](IModel* m, void*) { return m->IncreaseIndent(); }, nullptr);
}

BrmResult DActionManager::DecreaseIndent() {
  return RunEdit([](IModel* m, void*) { return m->DecreaseIndent(); }, nullptr);
}

BrmResult DActionManager::GetNumStyles(uint32_t* count) {
  if (model == nullptr || count == nullptr) return wpActionErrInvalidParam;
  unsigned value = 0;
  const BrmResult result = model->GetNumStyles(&value);
  // The caller's count changes on success alone.
  if (result == NO_ERROR) *count = value;
  return HandleError(result);
}

BrmResult DActionManager::GetStyleInformation(uint32_t index, VString* name, ltn_style_type* type) {
  if (model == nullptr) return wpActionErrInvalidParam;
  const BrmResult result = model->GetStyleInformation(index, name, type);
  // An index past the last style is returned past HandleError, so it does not cost the caller the
  // document.
  return result == generalErrIndexOutOfRange ? result : HandleError(result);
}

BrmResult DActionManager::GetNumFonts(uint32_t* count) {
  if (model == nullptr || count == nullptr) return wpActionErrInvalidParam;
  unsigned value = 0;
  const BrmResult result = model->GetNumFonts(&value);
  if (result == NO_ERROR) *count = value;
  return HandleError(result);
}

BrmResult DActionManager::GetFontName(uint32_t index, VString* name) {
  if (model == nullptr || name == nullptr) return wpActionErrInvalidParam;
  wdSmallFFN font;
  BrmResult result = model->GetFont(index, &font);
  // The font record is a local, so its name has to be copied out before the method returns.
  if (result == NO_ERROR) result = name->Copy(font.name);
  return HandleError(result);
}

}  // namespace lettrino
