// The new-document road of the action manager: a new empty document written into a file, which the
// caller then opens like any other.
#include <memory>
#include <new>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/doc/DWordFileCreator.h"
#include "lettrino-engine/docx-parts/DXmlWordFileCreator.h"
#include "lettrino-engine/host/IPlatformExtender.h"

namespace lettrino {

BrmResult DActionManager::CreateFile(VFile* file, ltn_file_format_type format) {
  if (file == nullptr) return wpActionErrInvalidParam;
  BrmResult result = NO_ERROR;
  if (format == LTN_FORMAT_OOXML) {
    std::unique_ptr<DXmlWordFileCreator> creator(new (std::nothrow) DXmlWordFileCreator());
    result = creator != nullptr ? creator->CreateFile(file, nullptr) : wpActionErrMemoryError;
  } else if (format == LTN_FORMAT_WORD_97) {
    std::unique_ptr<DWordFileCreator> creator(new (std::nothrow) DWordFileCreator(extender));
    result = creator != nullptr ? creator->CreateFile(file) : wpActionErrMemoryError;
  }
  if (result != NO_ERROR && extender != nullptr && extender->IsDiskOverflowError(result))
    result = wpActionErrNoSpaceForNewFile;
  return result;
}

}  // namespace lettrino
