// The presentation program's windows for the framework: its home window and its document windows.
#pragma once

#include <cstdint>

#include "framework/app/IWindowFactory.h"

class LNTRWindowFactory : public IWindowFactory {
 public:
  DHomeWindow* createHomeWindow() override;
  IDocumentWindow* createDocumentWindow(QWidget* parent) override;
};

// The presentation engine's version texts, for the home window and the About dialog. Capacities
// beyond the engine's 32-bit signed range give 0x07370004.
uint32_t presentationEngineVersionCallback(uint16_t* version, uint32_t versionCapacity, uint32_t* versionNeeded,
                                           uint16_t* build, uint32_t buildCapacity, uint32_t* buildNeeded);
