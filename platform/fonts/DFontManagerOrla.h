// The font manager of this device: it scans the fallback font folder when it is created, takes
// the font folder the engines give it, prefers the common office faces as default families, and
// answers Latin as the device's default character set.
#pragma once

#include <sys/types.h>

#include "platform/core/DList.h"
#include "platform/fonts/DFontManagerZIzuz.h"

class DFontManagerOrla : public DFontManagerZIzuz {
 public:
  DFontManagerOrla();
  ~DFontManagerOrla() override;

  BrmResult InitializeDefaultFonts() override;
  BrmResult ScanForFonts() override;
  BrmResult GetDeviceDefaultCharset(CharacterSet& set) override;

  // Scans a new font folder; the fonts found before stay and keep precedence for the same name.
  virtual BrmResult SetFontPath(const char* path);
  // Every font file below the folder, in name order; folders reached twice are scanned once.
  virtual BrmResult ScanDirForFonts(const char* directory);

  const char* GetFontPath() const { return fontPath; }

 private:
  struct FolderId {
    dev_t device;
    ino_t inode;
  };

  BrmResult ScanFolder(const char* directory, DList<FolderId>* visited);

  CharacterSet deviceCharset;
  char* fontPath;
};
