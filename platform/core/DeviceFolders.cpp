#include "platform/core/DeviceFolders.h"

#include <cstdlib>

const char* BrmFolderFromEnvironment(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return (value != nullptr && value[0] == '/') ? value : fallback;
}

const char* BrmWorkFolder() { return BrmFolderFromEnvironment("OFFICINA_WORK_DIR", "/var/tmp"); }

const char* BrmIconFolder() { return BrmFolderFromEnvironment("OFFICINA_ICON_DIR", "/usr/share/icons/ofc"); }
