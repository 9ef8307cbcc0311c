// The bridge's slide order and view buffers.
#include <QImage>

#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LntrResults.h"

uint32_t DLNTRFile::setSlideOrder(const std::vector<uint32_t>& order) {
  return lockedRedraw([&](lntr_file_instance engine) {
    // The engine reads one entry per slide: a shorter or longer order never reaches it.
    int32_t count = 0;
    const uint32_t code = lntr_get_slide_count(engine, &count);
    if (code != lntrOk) {
      return code;
    }
    if (count <= 0 || order.size() != static_cast<size_t>(count)) {
      return static_cast<uint32_t>(lntrErrInvalidParameter);
    }
    return lntr_file_set_slide_order(engine, order.data());
  });
}

uint32_t DLNTRFile::setViewBuffer(lntr_view_mode mode, QImage* image) {
  if (image != nullptr && !image->isNull() &&
      (image->depth() != 32 || image->bytesPerLine() != image->width() * 4)) {
    return lntrErrInvalidParameter;
  }
  const bool attach = image != nullptr && !image->isNull();
  return locked([&](lntr_file_instance engine) {
    return lntr_file_set_view_buffer(engine, mode, 0, attach ? image->bits() : nullptr, attach ? image->width() : 0,
                                     attach ? image->height() : 0);
  });
}
