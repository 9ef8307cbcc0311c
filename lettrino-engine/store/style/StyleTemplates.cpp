/*
 * Keeps complete style definitions as hex text and turns them into bytes on request, either one
 * built-in style for a document that lacks it or the whole sheet of a new document. Each string
 * starts at the cbStd word, so its bytes can go into a sheet unchanged. The lookup goes by style
 * and fixed-part size together, and the new sheet takes its Normal from the same lookup.
 */
#include "lettrino-engine/store/style/StyleTemplates.h"

#include <cstring>

namespace lettrino {

namespace {

struct StyleTemplate {
  uint16_t sti;
  uint16_t baseSize;
  const char* hex;
};

constexpr StyleTemplate kTemplates[] = {
    {0, 18,
     "40000040f1ff020040000c04000000000000000006004e006f0072006d0061006c000000020000001800434a18005f480104614a18"
     "006d4809047348090474480904"},
    {0, 10, "24000040f1ff02002400000006004e006f0072006d0061006c0000000200000004006d480904"},
    {1, 18,
     "5a000140010002005a000c0400005433300000000900480065006100640069006e0067002000310000001000010006240113a4f000"
     "14a43c004026001e00350881434a20004b4820004f4a0200514a02005c08815e4a0200614a2000"},
    {1, 10,
     "4800014001000200480000000900480065006100640069006e0067002000310000001000010006240113a4f00014a43c004026001300"
     "350881434a1c004b481c004f4a0200514a020000"},
    {2, 18,
     "5c000240010002005c000c0400005433300000000900480065006100640069006e0067002000320000001000020006240113a4f000"
     "14a43c004026012000350881360881434a1c004f4a0200514a02005c08815d08815e4a0200614a1c00"},
    {2, 10,
     "4600024001000200460000000900480065006100640069006e0067002000320000001000020006240113a4f00014a43c004026011200"
     "350881360881434a18004f4a0200514a0200"},
    {3, 18,
     "560003400100020056000c0400005433300000000900480065006100640069006e0067002000330000001000030006240113a4f000"
     "14a43c004026021a00350881434a1a004f4a0200514a02005c08815e4a0200614a1a00"},
    {3, 10,
     "4000034001000200400000000900480065006100640069006e0067002000330000001000030006240113a4f00014a43c004026020c00"
     "434a18004f4a0200514a0200"},
};

// The three further definitions of a new document's style sheet: Default Paragraph Font, Table Normal
// and No List (istd 10 to 12).
constexpr const char* kDefaultParagraphFont =
    "44004100f2ffa10044000c0500000000000000001600440065006600610075006c0074002000500061007200610067007200610070"
    "006800200046006f006e00740000000000";
constexpr const char* kTableNormal =
    "52006900f3ffb30052000c0500000000000000000c005400610062006c00650020004e006f0072006d0061006c0000001c0017f603"
    "000034d60600010a036c0034d60600010503000061f603000002000b000000";
constexpr const char* kNoList = "28006b00f4ffc10028000005000000000000000007004e006f0020004c00690073007400000002000000";

// Takes 0 to 9 and lower-case a to f, the digits the strings above are written in. An upper-case A
// would give -22 instead of 10.
int HexDigit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Appends without clearing, so DefaultStyleSheet can chain calls on one vector. Two digits make a
// byte, and an unpaired last digit would be dropped.
void AppendHex(const char* hex, std::vector<uint8_t>* out) {
  const size_t length = std::strlen(hex);
  for (size_t i = 0; i + 1 < length; i += 2)
    out->push_back(static_cast<uint8_t>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])));
}

// Low byte first, the order DByteView::U16 is used to read: 646 (0x0286) becomes 86 02.
void AppendWord(uint16_t value, std::vector<uint8_t>* out) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

bool GetStyleTemplate(uint16_t sti, uint16_t baseSize, std::vector<uint8_t>* bytes) {
  for (const StyleTemplate& entry : kTemplates) {
    if (entry.sti != sti || entry.baseSize != baseSize) continue;
    // Cleared only once an entry matches, so a false return leaves the caller's vector as it was.
    bytes->clear();
    AppendHex(entry.hex, bytes);
    return true;
  }
  return false;
}

std::vector<uint8_t> DefaultStyleSheet() {
  std::vector<uint8_t> bytes;
  // The header: cbStshi 646, cstd 15, fixed part 18, names written, stiMaxWhenSaved 156,
  // istdMaxFixedWhenSaved 15, nVerBuiltInNamesWhenSaved 4, three standard fonts, 0 and 4.
  for (uint16_t word : {646, 15, 18, 1, 156, 15, 4, 0, 0, 0, 0, 4}) AppendWord(word, &bytes);
  // The twelve words above fill 24 of the 648 header bytes; the other 624 are 0.
  bytes.resize(2 + 646, 0);
  std::vector<uint8_t> normal;
  GetStyleTemplate(0, 18, &normal);
  bytes.insert(bytes.end(), normal.begin(), normal.end());
  // An empty slot is a length word of 0 and nothing more. Heading 1 to 3 stay undefined this way.
  for (int istd = 1; istd <= 9; ++istd) AppendWord(0, &bytes);
  AppendHex(kDefaultParagraphFont, &bytes);
  AppendHex(kTableNormal, &bytes);
  AppendHex(kNoList, &bytes);
  // Slots 13 and 14 are empty as well, which completes the 15 the header announces.
  AppendWord(0, &bytes);
  AppendWord(0, &bytes);
  return bytes;
}

}  // namespace lettrino
