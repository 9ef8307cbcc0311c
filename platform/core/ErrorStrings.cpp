#include "platform/core/ErrorStrings.h"

#include <cstdint>

#include "platform/core/ErrorRows.h"
#include "platform/core/IntToText.h"

namespace {

constexpr uint32_t kSystemHighHalf = 0x0737;

bool IsSystemCode(uint32_t code) { return (code >> 16) == kSystemHighHalf; }
uint32_t ModuleOf(uint32_t code) { return (code >> 8) & 0xFF; }
uint32_t IndexOf(uint32_t code) { return code & 0xFF; }

// Concatenates texts into the caller's buffer, never beyond kErrorStringBufferSize bytes.
class TextWriter {
 public:
  explicit TextWriter(char* buffer) : buffer_(buffer) { buffer_[0] = '\0'; }
  TextWriter& operator<<(const char* text) {
    while (*text != '\0' && length_ + 1 < kErrorStringBufferSize) buffer_[length_++] = *text++;
    buffer_[length_] = '\0';
    return *this;
  }

 private:
  char* buffer_;
  size_t length_ = 0;
};

void WriteNumber(TextWriter& writer, int value) {
  char text[16];
  BrmImplIToA(value, text, 10);
  writer << text;
}

void WriteUndefined(char* buffer, const char* group, int number) {
  TextWriter writer(buffer);
  writer << "Undefined " << group << " Error (";
  WriteNumber(writer, number);
  writer << ")";
}

template <size_t N>
bool WriteRow(char* buffer, uint32_t code, const ErrorRow (&rows)[N]) {
  for (const ErrorRow& row : rows) {
    if (row.code == code) {
      TextWriter(buffer) << row.name;
      return true;
    }
  }
  return false;
}

struct ModuleGroup {
  uint32_t module;
  const char* group;
};

// Modules whose codes without a row are named after their group, with the index byte as number.
template <size_t N>
bool WriteGroupFallback(char* buffer, uint32_t code, const ModuleGroup (&groups)[N]) {
  if (!IsSystemCode(code)) return false;
  for (const ModuleGroup& g : groups) {
    if (g.module == ModuleOf(code)) {
      WriteUndefined(buffer, g.group, static_cast<int>(IndexOf(code)));
      return true;
    }
  }
  return false;
}

constexpr ModuleGroup kSubstratumGroups[] = {
    {0x00, "General"}, {0x01, "VFile"}, {0x02, "OLE"}, {0x06, "VString"}, {0xF0, "Custom"},
};
constexpr ModuleGroup kLettrinoGroups[] = {
    {0x03, "Word Data Manager"},
    {0x09, "WP View Layer"},
    {0x0A, "WP Action Manager"},
};
constexpr ModuleGroup kMailtideGroups[] = {
    {0x0B, "InternetConnectionLayer"}, {0x0C, "HTTPLayer"},
    {0x0D, "ActiveSync Layer"},        {0x0E, "Active Task Layer"},
    {0x0F, "Message Manager Layer"},   {0x11, "ActiveSync Data Manager Layer"},
};

enum class Table { kSubstratum, kLettrino, kCellarium, kLanternarium, kMailtide, kPagelight };

Table TableOf(uint32_t code) {
  if (!IsSystemCode(code)) return Table::kSubstratum;
  switch (ModuleOf(code)) {
    case 0x03:
    case 0x09:
    case 0x0A:
    case 0x19:
    case 0x1A:
    case 0x22:
      return Table::kLettrino;
    case 0x17:
      return Table::kCellarium;
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2B:
    case 0x2C:
      return Table::kLanternarium;
    case 0x1C:
    case 0x1D:
      return Table::kPagelight;
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x11:
    case 0x2F:
      return Table::kMailtide;
    default:
      return Table::kSubstratum;
  }
}

}  // namespace

void GetErrorString(char* buffer, unsigned int code) {
  switch (TableOf(code)) {
    case Table::kLettrino:
      return GetLettrinoErrorString(buffer, code);
    case Table::kCellarium:
      return GetCellariumErrorString(buffer, code);
    case Table::kLanternarium:
      return GetLanternariumErrorString(buffer, code);
    case Table::kMailtide:
      return GetMailtideErrorString(buffer, code);
    case Table::kPagelight:
      return GetPagelightErrorString(buffer, code);
    case Table::kSubstratum:
      return GetSubstratumErrorString(buffer, code);
  }
}

BrmResult NativeGetErrorString(char* buffer, unsigned int code) {
  if (buffer == nullptr) return generalErrInvalidParameter;
  if (WriteRow(buffer, code, kNativeRows)) return NO_ERROR;
  TextWriter writer(buffer);
  writer << "Linux Error (";
  WriteNumber(writer, static_cast<int>(code));
  writer << ")";
  return NO_ERROR;
}

void GetSubstratumErrorString(char* buffer, unsigned int code) {
  if (buffer == nullptr) return;
  if (WriteRow(buffer, code, kSubstratumRows)) return;
  if (!IsSystemCode(code)) {
    NativeGetErrorString(buffer, code);
    return;
  }
  if (WriteGroupFallback(buffer, code, kSubstratumGroups)) return;
  WriteUndefined(buffer, "Bramvel", static_cast<int>(code & 0xFFFF));
}

void GetLettrinoErrorString(char* buffer, unsigned int code) {
  if (buffer == nullptr) return;
  if (WriteRow(buffer, code, kLettrinoRows) || WriteGroupFallback(buffer, code, kLettrinoGroups)) return;
  GetSubstratumErrorString(buffer, code);
}

void GetCellariumErrorString(char* buffer, unsigned int code) {
  if (buffer == nullptr) return;
  if (WriteRow(buffer, code, kCellariumRows)) return;
  GetSubstratumErrorString(buffer, code);
}

void GetLanternariumErrorString(char* buffer, unsigned int code) {
  if (buffer == nullptr) return;
  if (WriteRow(buffer, code, kLanternariumRows)) return;
  GetSubstratumErrorString(buffer, code);
}

void GetMailtideErrorString(char* buffer, unsigned int code) {
  if (buffer == nullptr) return;
  if (WriteRow(buffer, code, kMailtideRows) || WriteGroupFallback(buffer, code, kMailtideGroups)) return;
  GetSubstratumErrorString(buffer, code);
}

void GetPagelightErrorString(char* buffer, unsigned int code) { GetSubstratumErrorString(buffer, code); }
