/*
 * Pairs each font folder's environment variable with its default path and leaves the choice to
 * BrmFolderFromEnvironment.
 */
#include "platform/fonts/FontFolders.h"

#include "platform/core/DeviceFolders.h"

const char* BrmFontFolder() { return BrmFolderFromEnvironment("OFFICINA_FONT_DIR", "/usr/share/fonts/ofc"); }

const char* BrmFallbackFontFolder() {
  return BrmFolderFromEnvironment("OFFICINA_FALLBACK_FONT_DIR", "/usr/share/Officina/fonts");
}
