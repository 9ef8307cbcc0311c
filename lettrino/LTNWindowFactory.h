// The word-processing program's windows for the framework: its home window and its document
// windows.
#pragma once

#include <cstdint>

#include "framework/app/IWindowFactory.h"

class LTNWindowFactory : public IWindowFactory {
 public:
  DHomeWindow* createHomeWindow() override;
  IDocumentWindow* createDocumentWindow(QWidget* parent) override;
};

// The word engine's version texts, for the home window and the About dialog.
uint32_t wordEngineVersionCallback(uint16_t* version, uint32_t versionCapacity, uint32_t* versionNeeded,
                                   uint16_t* build, uint32_t buildCapacity, uint32_t* buildNeeded);
