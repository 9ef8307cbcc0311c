// Reference changes carried into tokens another writer wrote: the references take their new rows,
// columns and deleted forms, and keep the class they were read with; the tokens between them stay
// as read (an attribute SUM where this engine writes a function call).
#include <gtest/gtest.h>

#include <vector>

#include "cellarium-engine/calc/ReferenceTokens.h"

namespace {

using CarryBytes = std::vector<uint8_t>;

expr_token_bytes CarryOf(const CarryBytes& b) { return expr_token_bytes{b.data(), uint32_t(b.size()), uint32_t(b.size())}; }

// The cell A<row+1> in the token of a class: relative row and column.
CarryBytes CarryRef(uint8_t ptg, uint8_t row) { return CarryBytes{ptg, row, 0, 0x00, 0xC0}; }
// A<first+1>:A<last+1>.
CarryBytes CarryArea(uint8_t ptg, uint8_t first, uint8_t last) { return CarryBytes{ptg, first, 0, last, 0, 0x00, 0xC0, 0x00, 0xC0}; }

CarryBytes CarryJoin(std::initializer_list<CarryBytes> parts) {
  CarryBytes out;
  for (const CarryBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const CarryBytes kCarryTimesTen{0x1E, 10, 0, 0x05};       // 10, multiplied
const CarryBytes kCarryTimesEleven{0x1E, 11, 0, 0x05};    // 11, multiplied
const CarryBytes kCarryAttrSum{0x19, 0x10, 0, 0};          // SUM of one argument, as an attribute
const CarryBytes kCarryFuncVarSum{0x42, 1, 4, 0};          // SUM of one argument, as a call
const CarryBytes kCarryText{0x17, 2, 0, 'a', 'b'};         // "ab"
const CarryBytes kCarryUnknown{0x18, 0, 0, 0};             // an extended token
const CarryBytes kCarryMemArea{0x66, 0, 0, 0, 0, 9, 0};    // a memory area over the next 9 bytes

TEST(ReferenceTokens, ChangesAreCarriedIntoTheTokensAsRead) {
  const struct {
    const char* what;
    CarryBytes read, before, after;
    bool carried;
    CarryBytes expected;  // when carried
  } cases[] = {
      {"a moved cell keeps its array class", CarryJoin({CarryRef(0x64, 0), kCarryTimesTen}), CarryJoin({CarryRef(0x44, 0), kCarryTimesTen}),
       CarryJoin({CarryRef(0x44, 2), kCarryTimesTen}), true, CarryJoin({CarryRef(0x64, 2), kCarryTimesTen})},
      {"a moved area keeps the attribute SUM", CarryJoin({CarryArea(0x65, 0, 2), kCarryAttrSum}), CarryJoin({CarryArea(0x45, 0, 2), kCarryFuncVarSum}),
       CarryJoin({CarryArea(0x45, 1, 3), kCarryFuncVarSum}), true, CarryJoin({CarryArea(0x65, 1, 3), kCarryAttrSum})},
      {"a deleted cell becomes a deleted reference of the class read", CarryJoin({CarryRef(0x64, 4), kCarryText, CarryRef(0x24, 5)}),
       CarryJoin({CarryRef(0x44, 4), kCarryText, CarryRef(0x44, 5)}), CarryJoin({CarryRef(0x4A, 4), kCarryText, CarryRef(0x44, 4)}), true,
       CarryJoin({CarryRef(0x6A, 4), kCarryText, CarryRef(0x24, 4)})},
      {"nothing changed", CarryJoin({CarryRef(0x64, 0), kCarryTimesTen}), CarryJoin({CarryRef(0x44, 0), kCarryTimesTen}),
       CarryJoin({CarryRef(0x44, 0), kCarryTimesTen}), true, CarryJoin({CarryRef(0x64, 0), kCarryTimesTen})},
      {"a constant changed", CarryJoin({CarryRef(0x64, 0), kCarryTimesTen}), CarryJoin({CarryRef(0x44, 0), kCarryTimesTen}),
       CarryJoin({CarryRef(0x44, 1), kCarryTimesEleven}), false, {}},
      {"read names another cell than written then", CarryJoin({CarryRef(0x64, 3), kCarryTimesTen}), CarryJoin({CarryRef(0x44, 0), kCarryTimesTen}),
       CarryJoin({CarryRef(0x44, 1), kCarryTimesTen}), false, {}},
      {"read holds a reference fewer", CarryJoin({kCarryTimesTen}), CarryJoin({CarryRef(0x44, 0), kCarryTimesTen}),
       CarryJoin({CarryRef(0x44, 1), kCarryTimesTen}), false, {}},
      {"a token not known", CarryJoin({CarryRef(0x64, 0), kCarryUnknown}), CarryJoin({CarryRef(0x44, 0), kCarryTimesTen}),
       CarryJoin({CarryRef(0x44, 1), kCarryTimesTen}), false, {}},
      {"a memory area, whose ranges would stay", CarryJoin({kCarryMemArea, CarryArea(0x65, 0, 2), kCarryAttrSum}),
       CarryJoin({CarryArea(0x45, 0, 2), kCarryFuncVarSum}), CarryJoin({CarryArea(0x45, 1, 3), kCarryFuncVarSum}), false, {}},
      {"tokens cut short", CarryBytes{0x64, 0, 0}, CarryJoin({CarryRef(0x44, 0)}), CarryJoin({CarryRef(0x44, 1)}), false, {}},
  };
  for (const auto& c : cases) {
    CarryBytes out(c.read.size(), 0xEE);
    EXPECT_EQ(c.carried, expr_carry_reference_changes(CarryOf(c.read), CarryOf(c.before), CarryOf(c.after), out.data())) << c.what;
    if (c.carried) EXPECT_EQ(c.expected, out) << c.what;
  }
}

// The extra data of array constants follows the tokens as read and must be alike in both writings.
TEST(ReferenceTokens, ExtraDataIsKeptAndMustNotChange) {
  const CarryBytes extra{0, 0, 1, 0};
  const CarryBytes read_tokens = CarryJoin({CarryRef(0x64, 0), CarryBytes{0x60, 0, 0, 0, 0, 0, 0, 0}, CarryBytes{0x05}});
  const CarryBytes written_tokens = CarryJoin({CarryRef(0x44, 0), CarryBytes{0x40, 0, 0, 0, 0, 0, 0, 0}, CarryBytes{0x05}});
  const CarryBytes moved_tokens = CarryJoin({CarryRef(0x44, 1), CarryBytes{0x40, 0, 0, 0, 0, 0, 0, 0}, CarryBytes{0x05}});
  const CarryBytes read = CarryJoin({read_tokens, extra}), before = CarryJoin({written_tokens, extra}),
              after = CarryJoin({moved_tokens, extra}), other = CarryJoin({moved_tokens, CarryBytes{0, 0, 2, 0}});
  const auto of = [](const CarryBytes& all, const CarryBytes& tokens) {
    return expr_token_bytes{all.data(), uint32_t(tokens.size()), uint32_t(all.size())};
  };
  CarryBytes out(read.size());
  ASSERT_TRUE(expr_carry_reference_changes(of(read, read_tokens), of(before, written_tokens),
                                           of(after, moved_tokens), out.data()));
  EXPECT_EQ(CarryJoin({CarryRef(0x64, 1), CarryBytes{0x60, 0, 0, 0, 0, 0, 0, 0}, CarryBytes{0x05}, extra}), out);
  EXPECT_FALSE(expr_carry_reference_changes(of(read, read_tokens), of(before, written_tokens),
                                            of(other, moved_tokens), out.data()));
}

}  // namespace
