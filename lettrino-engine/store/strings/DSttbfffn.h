// The font table: an 8-bit string table whose entries are FFN records (the count byte is the FFN's
// size less one). Offsets inside an FFN: 1 pitch, TrueType and family bits, 2 weight, 4 character
// set, 5 alternative-name index, 6 PANOSE (10 bytes), 16 font signature (24 bytes), 40 the name in
// UTF-16 with a terminator.
#pragma once

#include "lettrino-engine/store/strings/DSttbf.h"
#include "platform/core/VString.h"

class VFile;

namespace lettrino {

class IFib;
struct wdFIB;

struct wdSmallFFN {
  uint8_t ff = 0;  // the font family, bits 4-6 of byte 1
  VString name;
};

class DSttbfffn : public DSttbf {
 public:
  static constexpr uint32_t kNameOffset = 40;
  // New names longer than this are refused.
  static constexpr uint32_t kMaxNewNameLength = 32;
  // The default table's four fonts and its size.
  static constexpr uint32_t kDefaultFontCount = 4;
  static constexpr uint32_t kDefaultTableSize = 238;

  // Loads the font table (kind 15); a document without one first gets the default table appended
  // to its table stream.
  BrmResult Load(const DataLoadParams* params);
  using DSttbf::Load;
  // Font i's family and name: the UTF-16 text at offset 40 up to its terminator or the FFN's end.
  // An FFN shorter than its fixed 40 bytes gives wdmErrUnknown.
  BrmResult GetFont(uint32_t i, wdSmallFFN* font) const;
  // The index of the font named name (compared as Windows-1252, case-sensitive). A missing font is
  // added: "Symbol" and "Wingdings" as themselves; any other name falls back to "Courier", which is
  // added (and name rewritten to "Courier") unless the table has it. New names longer than 32
  // characters give generalErrInvalidParameter.
  BrmResult FindFont(VString* name, uint32_t* index);
  // Appends the default font table (Times New Roman, Symbol, Arial, Courier) at the file's end and
  // records it as kind 15 in whichever of fib and stored is given.
  static BrmResult WriteDefaultSttbfffnData(VFile* file, IFib* fib, wdFIB* stored);
};

}  // namespace lettrino
