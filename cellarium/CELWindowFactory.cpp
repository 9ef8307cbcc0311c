/*
 * Makes the program's home and document windows for the framework and forwards its version query
 * to the engine; both window makers return null when memory runs out, so callers must check.
 */
#include "cellarium/CELWindowFactory.h"

#include <new>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium/CELWindow.h"
#include "framework/app/DHomeWindow.h"
#include "framework/app/TextDomain.h"

DHomeWindow* CELWindowFactory::createHomeWindow() {
  auto* home = new (std::nothrow) DHomeWindow();
  if (home == nullptr) {
    return nullptr;
  }
  // The bracket pairs match either case of each letter: BOOK.XLS is listed as well as book.xls.
  home->setFileFilter("Excel Files (*.[Xx][Ll][Ss] *.[Xx][Ll][Ss][Xx] *.[Xx][Ll][Ss][Mm])");
  home->setTitle(translatedText("Cellarium"));
  home->setEngineVersionCallback(engineVersionCallback);
  return home;
}

IDocumentWindow* CELWindowFactory::createDocumentWindow(QWidget* parent) {
  return new (std::nothrow) CELWindow(parent);
}

uint32_t engineVersionCallback(uint16_t* version, uint32_t versionCapacity, uint32_t* versionNeeded, uint16_t* build,
                               uint32_t buildCapacity, uint32_t* buildNeeded) {
  return cel_get_version(version, versionCapacity, versionNeeded, build, buildCapacity, buildNeeded);
}
