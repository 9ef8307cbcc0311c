/*
 * Translates working-folder codes into the extender's own and compares a requested size with the
 * free space the extender reports.
 */
#include "package/host/ExtenderHelpers.h"

BrmResult ExtenderWorkingFileResult(BrmResult code) {
  switch (code) {
    case linuxUtilsErrInvalidParam:
      return wpPlatformExtenderErrInvalidParam;
    case linuxUtilsErrInvalidWorkingPath:
      return wpPlatformExtenderErrInvalidWorkingPath;
    case linuxUtilsErrMemoryError:
      return wpPlatformExtenderErrMemoryError;
    default:
      return code;
  }
}

BrmResult IsEnoughSpaceOn(IPlatformModelExtender* extender, uint32_t bytes, bool* enough) {
  if (enough == nullptr) return generalErrInvalidParameter;
  uint32_t free = 0;
  // The null file asks about the working folder; a failed measure makes the answer false even for
  // 0 bytes.
  BrmResult result = extender->GetFreeDiskSpace(nullptr, &free);
  *enough = result == NO_ERROR && free >= bytes;
  return result;
}
