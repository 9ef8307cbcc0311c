// The bytes a VString holds, narrow or wide, as a std::string, for comparing in tests.
#pragma once

#include <string>

#include "platform/core/VString.h"

inline std::string Bytes(const VString& s) {
  const char* narrow = nullptr;
  const unsigned short* wide = nullptr;
  s.GetStringPointer(&narrow, &wide);
  const char* p = narrow ? narrow : reinterpret_cast<const char*>(wide);
  return std::string(p, s.GetNumBytes());
}
