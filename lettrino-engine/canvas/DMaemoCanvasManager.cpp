#include "lettrino-engine/canvas/DMaemoCanvasManager.h"

namespace lettrino {

BrmResult DMaemoCanvasManager::GetDeviceEncoding(VString::EncodeType* encoding) {
  if (encoding == nullptr) return generalErrInvalidParameter;
  *encoding = VString::kEncodingUTF8;
  return NO_ERROR;
}

BrmResult DMaemoCanvasManager::RunResolutionDiagnostics(int width, int height) {
  referenceTwips = 8640;
  margin = 1;
  return DCanvasManager::RunResolutionDiagnostics(width, height);
}

}  // namespace lettrino
