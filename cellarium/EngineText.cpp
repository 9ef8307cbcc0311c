/*
 * Reads engine text through a caller's getter, either up to a fixed capacity or whole by asking
 * for the length first.
 */
#include "cellarium/EngineText.h"

#include <QVector>

#include <algorithm>

uint32_t readEngineText(uint16_t capacity, const EngineTextGetter& get, QString* text) {
  // The sum is computed as int, so a capacity of 65535 gives 65536 units instead of wrapping to 0.
  QVector<uint16_t> buffer(capacity + 1, 0);
  uint16_t length = capacity;
  uint32_t result = get(buffer.data(), &length);
  if (result == 0 && text != nullptr) {
    // The capacity comes back as the full length; only what fitted was copied.
    *text = QString::fromUtf16(buffer.constData(), std::min(length, capacity));
  }
  return result;
}

uint32_t readWholeEngineText(const EngineTextGetter& get, QString* text) {
  uint16_t probe = 0;
  // Capacity 0 leaves room for the terminator alone, which probe holds.
  uint16_t length = 0;
  uint32_t result = get(&probe, &length);
  return result != 0 ? result : readEngineText(length, get, text);
}
