#include "package/version/VersionString.h"

#include <cstring>

#include "platform/core/VString.h"

namespace {

constexpr const char* kVersion = "2.4.13.106";
constexpr const char* kBuild = "106";

void CopyOut(const char* text, uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  if (needed) *needed = length + 1;
  if (!buffer || capacity == 0) return;
  std::memset(buffer, 0, sizeof(uint16_t) * capacity);
  const uint32_t count = length < capacity - 1 ? length : capacity - 1;
  for (uint32_t k = 0; k < count; ++k) buffer[k] = static_cast<unsigned char>(text[k]);
}

}  // namespace

BrmResult BuildVersionString(VString* text) {
  if (!text) return generalErrNULLPointer;
  text->Clear();
  return text->Copy(kVersion, VString::kEncodingWindows1252);
}

BrmResult GetVersionString(uint16_t* version, uint32_t version_capacity, uint32_t* version_needed, uint16_t* build,
                           uint32_t build_capacity, uint32_t* build_needed) {
  CopyOut(kVersion, version, version_capacity, version_needed);
  CopyOut(kBuild, build, build_capacity, build_needed);
  return NO_ERROR;
}
