#include "framework/bridge/EngineText.h"

#include <QVector>

#include <algorithm>
#include <memory>
#include <new>

namespace {

const uint32_t kTextMemoryError = 0x07370001;
// No text of a document's interface comes near this; a larger answer is not worth the allocation.
const uint32_t kLargestMeasuredCapacity = 16u * 1024 * 1024;

}  // namespace

uint32_t readEngineText(uint16_t capacity, const EngineTextGetter& get, QString* text) {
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
  uint16_t length = 0;
  uint32_t result = get(&probe, &length);
  return result != 0 ? result : readEngineText(length, get, text);
}

uint32_t readMeasuredEngineText(const MeasuredTextGetter& get, QString* text) {
  uint32_t needed = 0;
  uint32_t result = get(nullptr, 0, &needed);
  if (result != 0) {
    return result;
  }
  // A capacity of at least one: the terminator of an empty text.
  const uint32_t capacity = std::max<uint32_t>(needed, 1);
  if (capacity > kLargestMeasuredCapacity) {
    return kTextMemoryError;
  }
  // One unit more than asked for, zero from the start: the text ends inside the buffer whatever
  // the getter writes.
  std::unique_ptr<uint16_t[]> buffer(new (std::nothrow) uint16_t[capacity + 1]());
  if (!buffer) {
    return kTextMemoryError;
  }
  result = get(buffer.get(), capacity, nullptr);
  if (result == 0 && text != nullptr) {
    const uint16_t* end = std::find(buffer.get(), buffer.get() + capacity, uint16_t{0});
    *text = QString::fromUtf16(buffer.get(), static_cast<int>(end - buffer.get()));
  }
  return result;
}
