// The package's fonts as small ids: each typeface met in the parts gets the index of its entry, kept for
// as long as the package is open. Names compare whole and case-sensitively; the first request of a name
// decides its charset and pitch.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/ResultCodes.h"

namespace lanternarium {

class DXmlFontTable {
 public:
  DXmlFontTable() = default;
  ~DXmlFontTable();
  DXmlFontTable(const DXmlFontTable&) = delete;
  DXmlFontTable& operator=(const DXmlFontTable&) = delete;

  // The id of the typeface (UTF-8); a new name is appended. A typeface that is no UTF-8 gives
  // ssdmErrInvalidXml and, when the table has entries, id 0 (font 0 stands in).
  BrmResult AddFont(const char* typeface, uint32_t charset, uint32_t pitchFamily, uint32_t* id);
  // The entry's name (borrowed, not NUL-terminated), its length in UTF-16 units, charset, pitch (low two
  // bits of the pitch-and-family value) and family (five bits from bit 4); ssdmErrInvalidFontIndex and
  // the outs untouched for an id not below the count. Any out may be null.
  BrmResult GetFont(uint32_t id, const uint16_t** name, uint32_t* length, uint32_t* charset, uint32_t* pitch,
                    uint32_t* family) const;
  uint32_t GetCount() const { return static_cast<uint32_t>(entries.size()); }

 private:
  struct Entry {
    uint16_t* name;
    uint32_t length;
    uint32_t charset;
    uint32_t pitchFamily;
  };
  std::vector<Entry> entries;
};

}  // namespace lanternarium
