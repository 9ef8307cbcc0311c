#include "platform/fonts/FontFolders.h"

#include <cstdlib>

namespace {

const char* FolderFromEnvironment(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return (value != nullptr && value[0] == '/') ? value : fallback;
}

}  // namespace

const char* BrmFontFolder() { return FolderFromEnvironment("OFFICINA_FONT_DIR", "/usr/share/fonts/ofc"); }

const char* BrmFallbackFontFolder() {
  return FolderFromEnvironment("OFFICINA_FALLBACK_FONT_DIR", "/usr/share/Officina/fonts");
}
