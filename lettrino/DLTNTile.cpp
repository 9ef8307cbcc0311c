/*
 * Draws one tile of a laid-out document into its image through the engine, then paints white over
 * the rows that hold no document. The render takes the tile mutex and the bridge's engine, reads
 * the pagination, crop and content limit under both, and from these derives the rows and the
 * rectangle to draw. A failed engine call returns the engine's code and makes the next render
 * cover the whole tile.
 */
#include "lettrino/DLTNTile.h"

#include <QImage>
#include <QtDebug>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "lettrino/DLTNFile.h"
#include "lettrino/EngineEntries.h"
#include "lettrino/LtnResults.h"

DLTNTile::DLTNTile(int x, int y, ltn_view_mode view) : DTile(x, y), view(view) {}

// Null when memory runs out, because the allocation does not throw.
DTile* DLTNTile::createTile(int x, int y) { return new (std::nothrow) DLTNTile(x, y, view); }

void DLTNTile::whitenFrom(int first) {
  // A negative first starts at row 0; one at or past the image height writes nothing.
  for (int row = std::max(first, 0); row < image->height(); ++row) {
    std::memset(image->scanLine(row), 0xFF, static_cast<size_t>(image->bytesPerLine()));
  }
}

int32_t DLTNTile::render(void* bridge) {
  std::lock_guard<DMutex> tileLock(mutex);
  auto* file = static_cast<DLTNFile*>(bridge);
  if (file == nullptr) {
    return static_cast<int32_t>(ltnErrNullPointer);
  }
  ltn_file* engine = file->lockEngine();
  // Given back on every path before the tile mutex.
  struct Hold {
    DLTNFile* file;
    ltn_file** engine;
    // Runs even when lockEngine returned null, since the hold exists before the engine pointer is
    // tested.
    ~Hold() { file->unlockEngine(engine); }
  } hold{file, &engine};

  const int32_t state = file->paginationState();
  const ViewModePagination* record = file->pagination();
  ltn_pagination* pagination = record != nullptr ? record->handle : nullptr;
  if (engine == nullptr || (state != 1 && state != 2) || file->fileName().isEmpty() || pagination == nullptr ||
      image == nullptr) {
    return 0;
  }
  const int32_t cropTop = file->cropTop();
  const int32_t cropBottom = file->cropBottom();
  const int32_t contentLimit = file->shortContentHeight();
  qDebug() << "Cropping from " << cropTop << " to " << cropBottom;

  // Compared as unsigned: a crop whose bottom lies above its top draws the whole tile.
  int drawHeight = height;
  // A bottom of -1 means no crop. With height 320, a crop from 100 to 250 gives 150 rows; a crop
  // from 100 to 80 gives -20, which wraps to 4294967276, so the minimum is 320.
  if (cropBottom != -1) {
    drawHeight =
        static_cast<int>(std::min(static_cast<uint32_t>(int64_t{cropBottom} - cropTop), static_cast<uint32_t>(height)));
  }

  // The part asked for, in tile pixels and inside the drawn rows; the whole tile when none is.
  const QRect asked = renderRect();
  QRect clip(0, 0, width, height);
  if (!wholeNext && !isWholeTile(asked) && asked.width() >= 1) {
    // The requested area is in view coordinates: for a tile at y 640, a request starting at 700
    // becomes row 60.
    clip = asked.translated(-x, -y).intersected(QRect(0, 0, width, height));
  }
  clip = clip.intersected(QRect(0, 0, width, drawHeight));

  const int64_t documentTop = int64_t{y} + cropTop;
  // As unsigned, a negative document position becomes huge and counts as past the limit, so the
  // engine is not called for it.
  const bool aboveLimit =
      contentLimit == -1 || static_cast<uint32_t>(documentTop) < static_cast<uint32_t>(contentLimit);
  if (aboveLimit && !clip.isEmpty()) {
    qDebug() << "Render from " << x << ", " << documentTop << " with size of " << width << ", " << drawHeight;
    qDebug() << "Clipping is from " << clip.x() << ", " << clip.y() << " with size of " << clip.width() << ", "
             << clip.height();
    qDebug() << "Image size " << image->width() << ", " << image->height();
    qDebug() << "Tile size " << width << ", " << height;
    const ofc_rect engineClip{clip.x(), clip.y(), clip.width(), clip.height()};
    // The sum of two 32-bit values is kept in 64 bits and clamped, so the cast cannot wrap.
    const auto engineTop = static_cast<int32_t>(
        std::clamp<int64_t>(documentTop, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    const uint32_t result = engineCall(ltn_pagination_render, pagination, view, x, engineTop, image->bits(), width,
                                       drawHeight, &engineClip);
    if (result != ltnOk) {
      qDebug() << "ltn_pagination_render failed with " << result;
      // Returning here skips setRendered and renderCompleted.
      wholeNext = true;
      return static_cast<int32_t>(result);
    }
  }
  // White below a short document's end, and below the crop.
  if (contentLimit > 0 && static_cast<uint32_t>(documentTop + drawHeight) > static_cast<uint32_t>(contentLimit)) {
    // With a limit of 1000 and a tile at 960 drawing 320 rows, white starts at row 40. This must
    // follow the engine call, so that it covers whatever was drawn there.
    whitenFrom(documentTop < contentLimit ? static_cast<int>(contentLimit - documentTop) : 0);
  }
  if (drawHeight < height) {
    whitenFrom(drawHeight);
  }
  wholeNext = false;
  setRendered();
  // Emitted with the tile mutex and the engine still held, so a directly connected slot runs under
  // both.
  emit renderCompleted(this);
  return 0;
}
