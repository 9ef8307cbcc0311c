// The model of each recognised format, made through the action manager's factory.
#include "lanternarium-engine/action/DActionManager.h"

#include <new>

#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"

namespace lanternarium {

// Turns a recognised format into the model object that reads it. MakeDocumentModel is the default
// factory, and InitModel calls whichever factory is set, storing the result and the format in the
// action manager.
BrmResult MakeDocumentModel(FileFormatType format, IModel** made) {
  if (made == nullptr) return generalErrInvalidParameter;
  *made = nullptr;
  if (format == kFormatBinary) {
    *made = new (std::nothrow) DPowerPointFile();
  } else if (format == kFormatPackage || format == kFormatEncryptedPackage) {
    *made = new (std::nothrow) DXmlPowerPointFile();
  } else {
    return ssdmErrFileNotRecognized;
  }
  return *made != nullptr ? NO_ERROR : generalErrMemoryError;
}

BrmResult DActionManager::InitModel(FileFormatType format) {
  // An existing model is kept whatever format is asked for, so callers that need a new one check
  // for null first.
  if (model != nullptr) return NO_ERROR;
  if (format > kFormatEncryptedPackage) {
    fileFormat = kFormatUnknown;
    return ssdmErrFileNotRecognized;
  }
  IModel* made = nullptr;
  BrmResult result = modelFactory(format, &made);
  // Nothing is stored until the factory succeeds, so a failure leaves model null.
  if (result != NO_ERROR) return result;
  if (made == nullptr) return generalErrMemoryError;
  model = made;
  // An encrypted package is recorded as a plain package, since the same model serves both.
  fileFormat = format == kFormatBinary ? kFormatBinary : kFormatPackage;
  return NO_ERROR;
}

}  // namespace lanternarium
