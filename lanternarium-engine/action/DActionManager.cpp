#include "lanternarium-engine/action/DActionManager.h"

#include <new>

#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/view/DPresViewState.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

constexpr BrmResult kNoPresentation = ssActionErrInvalidParam;

}  // namespace

// An instance released with a presentation still open closes it: its working files go with it (a
// suspended one is no longer held here).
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

void DActionManager::AttachModel(IModel* newModel) {
  if (model != nullptr) model->Release();
  model = newModel;
}


}  // namespace lanternarium
