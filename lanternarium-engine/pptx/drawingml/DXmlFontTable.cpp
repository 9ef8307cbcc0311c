/*
 * Turns typeface names into small ids by converting each to UTF-16 and searching the entries in
 * order, appending when none matches. An id is the entry's position, and entries are not removed
 * or reordered, so ids stay valid for the life of the table. The entries own their names, which
 * are released with free.
 */
#include "lanternarium-engine/pptx/drawingml/DXmlFontTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "lanternarium-engine/pptx/files/XmlValueText.h"

namespace lanternarium {

DXmlFontTable::~DXmlFontTable() {
  for (Entry& entry : entries) std::free(entry.name);
}

BrmResult DXmlFontTable::AddFont(const char* typeface, uint32_t charset, uint32_t pitchFamily, uint32_t* id) {
  if (typeface == nullptr) return ssdmErrNULLPointer;
  uint16_t* name = nullptr;
  uint32_t length = 0;
  const BrmResult converted = Utf8ToWide(typeface, &name, &length);
  if (converted != NO_ERROR) {
    std::free(name);
    if (id != nullptr && !entries.empty()) *id = 0;
    return converted == kUtf8ToWideFailed ? ssdmErrInvalidXml : converted;
  }
  for (size_t k = 0; k < entries.size(); ++k) {
    // Comparing the lengths first keeps memcmp within both names.
    if (entries[k].length != length || std::memcmp(entries[k].name, name, length * sizeof(uint16_t)) != 0) continue;
    std::free(name);
    if (id != nullptr) *id = static_cast<uint32_t>(k);
    return NO_ERROR;
  }
  try {
    // From here the entry owns the name; if the append throws, it is still this method's to free.
    entries.push_back(Entry{name, length, charset, pitchFamily});
  } catch (const std::bad_alloc&) {
    std::free(name);
    return ssdmErrMemoryError;
  }
  if (id != nullptr) *id = static_cast<uint32_t>(entries.size() - 1);
  return NO_ERROR;
}

BrmResult DXmlFontTable::GetFont(uint32_t id, const uint16_t** name, uint32_t* length, uint32_t* charset,
                                 uint32_t* pitch, uint32_t* family) const {
  if (id >= entries.size()) return ssdmErrInvalidFontIndex;
  const Entry& entry = entries[id];
  if (name != nullptr) *name = entry.name;
  if (length != nullptr) *length = entry.length;
  if (charset != nullptr) *charset = entry.charset;
  // A pitch-and-family value of 34 (0x22) splits into pitch 2 and family 2.
  if (pitch != nullptr) *pitch = entry.pitchFamily & 0x3;
  if (family != nullptr) *family = (entry.pitchFamily >> 4) & 0x1F;
  return NO_ERROR;
}

}  // namespace lanternarium
