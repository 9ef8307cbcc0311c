/*
 * Builds the dotted text of a version's four numbers and hands it out as a VString or as UTF-16 in
 * the caller's buffers, where text that doesn't fit is cut.
 */
#include "package/version/VersionString.h"

#include <cstring>

#include "platform/core/VString.h"

namespace {

void CopyOut(const char* text, uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  if (needed) *needed = length + 1;
  if (!buffer || capacity == 0) return;
  std::memset(buffer, 0, sizeof(uint16_t) * capacity);
  const uint32_t count = length < capacity - 1 ? length : capacity - 1;
  for (uint32_t k = 0; k < count; ++k) buffer[k] = static_cast<unsigned char>(text[k]);
}

}  // namespace

std::string VersionText(const VersionNumbers& numbers) {
  return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]) + "." +
         std::to_string(numbers[3]);
}

BrmResult BuildVersionString(const VersionNumbers& numbers, VString* text) {
  if (!text) return generalErrNULLPointer;
  text->Clear();
  return text->Copy(VersionText(numbers).c_str(), VString::kEncodingWindows1252);
}

BrmResult GetVersionString(const VersionNumbers& numbers, uint16_t* version, uint32_t version_capacity,
                           uint32_t* version_needed, uint16_t* build, uint32_t build_capacity, uint32_t* build_needed) {
  CopyOut(VersionText(numbers).c_str(), version, version_capacity, version_needed);
  CopyOut(std::to_string(numbers[3]).c_str(), build, build_capacity, build_needed);
  // Cut text is no error; a needed count above the capacity tells it.
  return NO_ERROR;
}
