/*
 * Renders under the tile's mutex, which stays held until return and so also covers the completion
 * signal. The engine is borrowed from the DCELFile for the drawing alone and handed back before
 * the outcome is reported.
 */
#include "cellarium/DCELTile.h"

#include <QImage>
#include <QtDebug>

#include <mutex>
#include <new>

#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"
#include "cellarium/SheetPicture.h"

DCELTile::DCELTile(int x, int y) : DTile(x, y) {}

DTile* DCELTile::createTile(int x, int y) { return new (std::nothrow) DCELTile(x, y); }

int32_t DCELTile::render(void* bridge) {
  std::lock_guard<DMutex> imageLock(mutex);
  auto* file = static_cast<DCELFile*>(bridge);
  cel_file* engine = file != nullptr ? file->lockEngine() : nullptr;
  int sheet = 0;
  uint32_t result = engine == nullptr ? celErrNullPointer : file->activeSheet(&sheet);
  if (result == celOk) {
    result = drawSheetInto(engine, sheet, image, x, y);
  }
  // Reached after a failed activeSheet or drawing too, so each successful lockEngine is paired
  // with an unlockEngine.
  if (engine != nullptr) {
    file->unlockEngine(&engine);
  }
  if (result != celOk) {
    qDebug() << "Error in DCELTile::render(): code " << result;
    return static_cast<int32_t>(result);
  }
  setRendered();
  emit renderCompleted(this);
  return 0;
}
