/*
 * Makes the word program's home and document windows for the framework and passes on the engine's
 * version texts. Allocation does not throw, so callers must check for null.
 */
#include "lettrino/LTNWindowFactory.h"

#include <new>

#include "framework/app/DHomeWindow.h"
#include "framework/app/TextDomain.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino/LTNWindow.h"

DHomeWindow* LTNWindowFactory::createHomeWindow() {
  auto* home = new (std::nothrow) DHomeWindow();
  if (home == nullptr) {
    return nullptr;
  }
  // Each bracket pair accepts either case of its letter, so .doc, .DOC and .Docx all match.
  home->setFileFilter("Word Files (*.[Dd][Oo][Cc] *.[Dd][Oo][Cc][Xx] *.[Dd][Oo][Cc][Mm])");
  home->setTitle(translatedText("Lettrino"));
  home->setEngineVersionCallback(wordEngineVersionCallback);
  return home;
}

IDocumentWindow* LTNWindowFactory::createDocumentWindow(QWidget* parent) {
  return new (std::nothrow) LTNWindow(parent);
}

uint32_t wordEngineVersionCallback(uint16_t* version, uint32_t versionCapacity, uint32_t* versionNeeded,
                                   uint16_t* build, uint32_t buildCapacity, uint32_t* buildNeeded) {
  return ltn_get_version(version, versionCapacity, versionNeeded, build, buildCapacity, buildNeeded);
}
