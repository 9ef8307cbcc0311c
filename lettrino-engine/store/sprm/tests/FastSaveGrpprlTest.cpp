// The grpprls of a piece's property modifier: simple prms through the single-sprm table, complex
// ones from the CLX's entries (checked against the entries' bytes), and the paragraph and character
// parts taken out of a mixed grpprl.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lettrino-engine/store/sprm/FastSaveGrpprl.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(FastSaveGrpprl, PrmsGiveTheirGrpprls) {
  // Two entries: bold; centred and italic.
  const Bytes clx = {1, 3, 0, 0x35, 0x08, 1, 1, 6, 0, 0x03, 0x24, 1, 0x36, 0x08, 1};
  struct Case {
    const char* name;
    uint16_t prm;
    Bytes modifiers;
    BrmResult result;
    Bytes grpprl;
  };
  const Case cases[] = {
      {"none", 0, clx, NO_ERROR, {}},
      {"simple isprm 0x05 operand 1", (0x05 << 1) | (1 << 8), {}, NO_ERROR, {0x03, 0x24, 0x01}},
      {"simple isprm 0x78, the table's last", (0x78 << 1) | (7 << 8), {}, NO_ERROR, {0x40, 0x26, 0x07}},
      {"simple isprm outside the table", (0x03 << 1) | (1 << 8), {}, NO_ERROR, {}},
      {"complex index 0", 1, clx, NO_ERROR, {0x35, 0x08, 1}},
      {"complex index 1", 3, clx, NO_ERROR, {0x03, 0x24, 1, 0x36, 0x08, 1}},
      {"complex index past the entries", 5, clx, wdmErrCantFindGrpprlInClx, {}},
      {"complex index before the piece table", 5, {1, 0, 0, 2, 9}, wdmErrCantFindGrpprlInClx, {}},
      {"an entry of another type", 1, {3, 0, 0}, wdmErrUnknowCLXType, {}},
      {"an entry running past the CLX", 1, {1, 9, 0, 0x35}, wdmErrUnknowCLXType, {}},
      {"a length cut short", 3, {1, 0, 0, 1, 4}, wdmErrUnknowCLXType, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes grpprl = {9, 9};
    EXPECT_EQ(GetGrpprlFromPrm(c.prm, c.modifiers, &grpprl), c.result);
    EXPECT_EQ(grpprl, c.grpprl);
  }
  EXPECT_EQ(FastSaveSprmOfIsprm(0x55), 0x0835);
  EXPECT_EQ(FastSaveSprmOfIsprm(0x79), 0);
  EXPECT_EQ(GetGrpprlFromPrm(1, clx, nullptr), generalErrInvalidParameter);
}

TEST(FastSaveGrpprl, PartsOfAMixedGrpprl) {
  // sprmPJc80 2, sprmTJc90 1, sprmCFItalic 1, sprmCHps 28, sprmPDxaLeft80 720.
  const Bytes mixed = {0x03, 0x24, 2, 0x00, 0x54, 1, 0, 0x36, 0x08, 1, 0x43, 0x4A, 28, 0, 0x0F, 0x84, 0xD0, 0x02};
  Bytes part;
  ExtractPapxGrpprlFromFastSaveGrpprl(mixed, &part);
  EXPECT_EQ(part, (Bytes{0x03, 0x24, 2, 0x00, 0x54, 1, 0, 0x0F, 0x84, 0xD0, 0x02}));
  ExtractChpxGrpprlFromFastSaveGrpprl(mixed, &part);
  EXPECT_EQ(part, (Bytes{0x36, 0x08, 1, 0x43, 0x4A, 28, 0}));
  // A sprm whose operand runs past the end ends the walk; what came before stays.
  const Bytes cut = {0x35, 0x08, 1, 0x03, 0x24, 1, 0x43, 0x4A, 28};
  ExtractChpxGrpprlFromFastSaveGrpprl(cut, &part);
  EXPECT_EQ(part, (Bytes{0x35, 0x08, 1}));
  ExtractPapxGrpprlFromFastSaveGrpprl(cut, &part);
  EXPECT_EQ(part, (Bytes{0x03, 0x24, 1}));
  ExtractPapxGrpprlFromFastSaveGrpprl({0x03}, &part);
  EXPECT_TRUE(part.empty());
  // Character operands stop before passing 253 bytes: sprmCPropRMark-like variable sprms of
  // 1 + 200 bytes and then 1 + 60 bytes; the second does not fit.
  Bytes big = {0x57, 0xCA, 200};
  big.resize(big.size() + 200, 0);
  big.insert(big.end(), {0x57, 0xCA, 60});
  big.resize(big.size() + 60, 0);
  big.insert(big.end(), {0x35, 0x08, 1});
  ExtractChpxGrpprlFromFastSaveGrpprl(big, &part);
  EXPECT_EQ(part.size(), 203u);
}

}  // namespace
}  // namespace lettrino
