#include "lanternarium/SlideRenderTask.h"

#include <QtDebug>

#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LntrResults.h"

SlideRenderTask::SlideRenderTask(DLNTRFile* file, int slideIndex, int width, int height)
    : file(file), slideIndex(slideIndex), width(width), height(height) {}

void SlideRenderTask::run() {
  qDebug() << "LNTRSlidePixmapCache - rendering slide " << slideIndex;
  QImage image(width, height, QImage::Format_ARGB32);
  uint32_t result = image.isNull() ? lntrErrMemory : file->renderSlideToBuffer(image, slideIndex);
  if (result != lntrOk) {
    qDebug() << "SlideRenderTask::run() left with error code " << result;
    image = QImage();
  } else {
    qDebug() << "LNTRSlidePixmapCache - slide " << slideIndex << " render complete.";
  }
  emit imageReady(slideIndex, width, height, image, result);
}
