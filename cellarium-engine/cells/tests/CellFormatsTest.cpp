/*
 * Checks how formats are changed, shared and looked up, and which XF applies where a cell has
 * none. The usual path copies an XF, edits the copy with apply_changes_to_xf, which may append a
 * font to the workbook, and passes it to xls_find_or_create_xf_index, which returns an equal entry
 * or appends one. Number formats are found or added by string in the same way. Many tests expect
 * exact indexes, which rest on the table sizes asserted in SetUp.
 */
#include "cellarium-engine/cells/CellFormats.h"

#include <gtest/gtest.h>

#include "cellarium-engine/cells/RowColumnUnits.h"
#include "cellarium-engine/cells/tests/CellsTestWorkbook.h"
#include "cellarium-engine/format/NumberFormatTables.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

using officina::test::CellsWorkbook;

// The returned vector owns the text, so data() on an unnamed result is valid only within that
// statement. Strings that must last longer are held in a named vector or duplicated with ucs2_dup.
std::vector<uint16_t> W(const char* text) { return officina::test::WideName(text); }

class CellFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = CellsWorkbook::Empty();
    // These sizes fix the indexes expected below: the first XF added becomes 21 and the first font
    // added becomes entry 4. A failed ASSERT in SetUp keeps the test body from running.
    ASSERT_EQ(book_->wb()->sheet_info.count, 3u);
    ASSERT_EQ(book_->wb()->xf_info.count, 21u);
    ASSERT_EQ(book_->wb()->font_info.count, 4u);
  }
  xls_file* wb() { return book_->wb(); }
  xls_sheet_t* sheet() { return book_->sheet(0); }
  // Returns a copy, so editing it does not change the workbook until it is passed to
  // xls_find_or_create_xf_index.
  biff_xf Xf(uint32_t index) { return wb()->xfs[index]; }

  std::unique_ptr<CellsWorkbook> book_;
};

TEST_F(CellFormats, EqualChangesShareOneXf) {
  xls_format_cell_p change{};
  // A zeroed change asks for nothing; the given flag is what makes the alignment count.
  change.alignment_given = 1;
  change.horizontal_alignment = 2;
  biff_xf first = Xf(15);
  ASSERT_EQ(apply_changes_to_xf(wb(), &change, &first), 0u);
  uint16_t a = 0;
  ASSERT_EQ(xls_find_or_create_xf_index(wb(), &first, &a), 0u);
  EXPECT_EQ(a, 21);
  biff_xf second = Xf(15);
  ASSERT_EQ(apply_changes_to_xf(wb(), &change, &second), 0u);
  uint16_t b = 0;
  ASSERT_EQ(xls_find_or_create_xf_index(wb(), &second, &b), 0u);
  EXPECT_EQ(b, a);
  EXPECT_EQ(wb()->xf_info.count, 22u);
  EXPECT_EQ(Xf(21).alignment & 0x07, 2);
  EXPECT_NE(Xf(21).used & kXfUsedAlignment, 0);
  // An existing XF is found, not added.
  const biff_xf existing = Xf(3);
  ASSERT_EQ(xls_find_or_create_xf_index(wb(), &existing, &b), 0u);
  // The table may hold several equal XFs and the lookup returns the lowest, which need not be 3.
  // The loop ends at 3 at the latest, since that entry equals itself.
  uint32_t first_equal = 0;
  while (!xls_xf_equal(Xf(first_equal), existing)) ++first_equal;
  EXPECT_EQ(b, first_equal);
}

TEST_F(CellFormats, BoldFindsOrAddsAFontAndSkipsIndexFour) {
  xls_format_cell_p change{};
  change.font_weight = 700;
  biff_xf xf = Xf(15);
  ASSERT_EQ(apply_changes_to_xf(wb(), &change, &xf), 0u);
  ASSERT_EQ(wb()->font_info.count, 5u);
  EXPECT_EQ(xf.font, 5);  // entry 4 is written as index 5
  EXPECT_NE(xf.used & kXfUsedFont, 0);
  const xls_font_t& bold = wb()->fonts[4];
  EXPECT_EQ(bold.weight, 700);
  // Bit 0 of the options is the older bold flag and has to agree with the weight.
  EXPECT_EQ(bold.options & 1, 1);
  EXPECT_EQ(bold.height, 200);
  EXPECT_EQ(ucs2_cmp(bold.name, W("Arial").data()), 0);
  EXPECT_NE(bold.name, wb()->fonts[0].name);  // its own copy
  EXPECT_EQ(bold.stored_name_length, 0u);
  // The same change again finds that entry.
  biff_xf again = Xf(15);
  ASSERT_EQ(apply_changes_to_xf(wb(), &change, &again), 0u);
  EXPECT_EQ(wb()->font_info.count, 5u);
  EXPECT_EQ(again.font, 5);
  // Weight 400 from the bold font: the added font carries family 2 (Arial), so the file's fonts of
  // family 0 do not match it and a plain entry of family 2 is added.
  change.font_weight = 400;
  ASSERT_EQ(apply_changes_to_xf(wb(), &change, &again), 0u);
  // From entry 4 on the written index is one higher than the entry, so entry 5 becomes 6.
  EXPECT_EQ(again.font, 6);
  EXPECT_EQ(wb()->fonts[5].options & 1, 0);
  EXPECT_EQ(wb()->fonts[5].family, 2);
  // With the families equal the bold entry is found again.
  wb()->fonts[0].family = 2;
  biff_xf plain = Xf(15);
  change.font_weight = 700;
  ASSERT_EQ(apply_changes_to_xf(wb(), &change, &plain), 0u);
  EXPECT_EQ(plain.font, 5);
  const xls_font_t* font = nullptr;
  uint16_t index = 0;
  // The font lookup takes an XF index, so the edited copy must be stored first. It then turns font
  // index 5 back into entry 4.
  ASSERT_EQ(xls_find_or_create_xf_index(wb(), &xf, &index), 0u);
  ASSERT_EQ(xls_get_xf_biff_font(sheet(), index, &font), 0u);
  EXPECT_EQ(font, &wb()->fonts[4]);
}

TEST_F(CellFormats, FontChangesOfEveryKind) {
  // A null name or a zero height leaves that property alone. The family follows from a new name:
  // Courier gives 3, Roman 1, and Verdana, which is not recognised, 0. Style 0x01 turns italic on,
  // which is option bit 0x0002.
  struct Case {
    const char* name;
    uint16_t height;
    uint8_t style;
    uint8_t underline;
    uint16_t options;
    uint8_t family;
  } const cases[] = {
      {"Courier", 0, 0, 0, 0, 3}, {"Roman", 0, 0, 0, 0, 1}, {"Verdana", 0, 0, 0, 0, 0},
      {nullptr, 240, 0x01, 0, 0x0002, 0}, {nullptr, 0, 0x04, 1, 0x0004, 0},
  };
  for (const Case& c : cases) {
    // Named so that the text outlives the change, which only points to it.
    std::vector<uint16_t> name = c.name ? W(c.name) : std::vector<uint16_t>{};
    xls_format_cell_p change{};
    change.font_name = c.name ? name.data() : nullptr;
    change.font_height = c.height;
    change.font_style = c.style;
    change.underline = c.underline;
    biff_xf xf = Xf(15);
    ASSERT_EQ(apply_changes_to_xf(wb(), &change, &xf), 0u);
    // The XF holds a written index, which must be mapped to a table entry before it is used on the
    // array.
    const xls_font_t& font = wb()->fonts[xls_font_entry_of_index(xf.font)];
    EXPECT_EQ(font.options, c.options) << (c.name ? c.name : "");
    if (c.name) {
      EXPECT_EQ(ucs2_cmp(font.name, name.data()), 0);
      EXPECT_EQ(font.family, c.family) << c.name;
    }
    if (c.height) EXPECT_EQ(font.height, c.height);
    EXPECT_EQ(font.underline, c.underline);
  }
  // Italic off clears, colour replaces.
  xls_format_cell_p italic{};
  italic.font_style = 0x01;
  biff_xf xf = Xf(15);
  ASSERT_EQ(apply_changes_to_xf(wb(), &italic, &xf), 0u);
  xls_format_cell_p plain{};
  plain.font_style = 0x02;
  plain.colour_given = 1;
  plain.font_colour = 10;
  // Applied to the XF that is already italic: style 0x02 clears the italic bit and the colour
  // changes in the same call.
  ASSERT_EQ(apply_changes_to_xf(wb(), &plain, &xf), 0u);
  const xls_font_t& font = wb()->fonts[xls_font_entry_of_index(xf.font)];
  EXPECT_EQ(font.options & 2, 0);
  EXPECT_EQ(font.colour, 10);
  // A font index beyond the table.
  xf.font = 200;
  EXPECT_EQ(apply_changes_to_xf(wb(), &plain, &xf), generalErrUnknownError);
}

TEST_F(CellFormats, FillAlignmentProtectionAndWrap) {
  xls_format_cell_p change{};
  change.fill_given = 1;
  change.fill_colour = 10;
  biff_xf xf = Xf(15);
  ASSERT_EQ(xls_xf_fill_pattern(xf), 0u);
  // XF 15 has no fill pattern, so giving a colour also sets pattern 1, solid, and the colour goes
  // into the low seven bits.
  ASSERT_EQ(apply_changes_to_xf(wb(), &change, &xf), 0u);
  EXPECT_EQ(xls_xf_fill_pattern(xf), 1u);
  EXPECT_EQ(xf.fill_colours & 0x7F, 10);
  EXPECT_EQ((xf.fill_colours >> 7) & 0x7F, (0x20C0 >> 7) & 0x7F);  // background kept
  EXPECT_NE(xf.used & kXfUsedFill, 0);
  // With another pattern the colour is the background.
  xf.border_colours = (xf.border_colours & 0x03FFFFFF) | (3u << 26);
  change.fill_colour = 12;
  ASSERT_EQ(apply_changes_to_xf(wb(), &change, &xf), 0u);
  EXPECT_EQ((xf.fill_colours >> 7) & 0x7F, 12);
  EXPECT_EQ(xf.fill_colours & 0x7F, 10);

  xls_format_cell_p lock{};
  // Bits come in on and off pairs: 0x01 and 0x02 for the lock, 0x04 and 0x08 for wrapping.
  lock.protection = 0x01 | 0x02 | 0x04 | 0x08;  // lock and wrap on win
  xf = Xf(15);
  // Unlocked first, so that the locked bit seen afterwards must come from the change.
  xf.type_protection &= static_cast<uint16_t>(~kXfLocked);
  ASSERT_EQ(apply_changes_to_xf(wb(), &lock, &xf), 0u);
  EXPECT_EQ(xf.type_protection & kXfLocked, kXfLocked);
  EXPECT_EQ(xf.alignment & kXfWrap, kXfWrap);
  EXPECT_EQ(xf.used & (kXfUsedProtection | kXfUsedAlignment), kXfUsedProtection | kXfUsedAlignment);
  lock.protection = 0x02 | 0x08;
  ASSERT_EQ(apply_changes_to_xf(wb(), &lock, &xf), 0u);
  EXPECT_EQ(xf.type_protection & kXfLocked, 0);
  EXPECT_EQ(xf.alignment & kXfWrap, 0);
}

TEST_F(CellFormats, NumberFormatLookup) {
  const uint16_t* fourteen = xls_default_format_by_index(14, nullptr);
  ASSERT_NE(fourteen, nullptr);
  // The extra unit copies the terminator, which the lookup needs to find the end of the string.
  std::vector<uint16_t> upper(fourteen, fourteen + ucs2_len(fourteen) + 1);
  for (uint16_t& u : upper) u = ucs2_toupper(u);
  uint16_t index = 0;
  ASSERT_EQ(xls_number_format_index(wb(), upper.data(), &index, nullptr), 0u);
  EXPECT_EQ(index, 14);
  const uint32_t formats = wb()->format_info.count;
  ASSERT_EQ(xls_number_format_index(wb(), W("0.000\" kg\"").data(), &index, nullptr), 0u);
  EXPECT_EQ(index, 164);
  ASSERT_EQ(xls_number_format_index(wb(), W("0.0000").data(), &index, nullptr), 0u);
  EXPECT_EQ(index, 165);
  ASSERT_EQ(xls_number_format_index(wb(), W("0.000\" KG\"").data(), &index, nullptr), 0u);
  EXPECT_EQ(index, 164);  // the workbook's entries match without case
  // Three lookups since the count was taken, but only two new entries, because the KG spelling
  // matched the kg one.
  EXPECT_EQ(wb()->format_info.count, formats + 2);
  EXPECT_EQ(ucs2_cmp(xls_get_number_format(wb(), 165, nullptr), W("0.0000").data()), 0);
  EXPECT_EQ(xls_get_number_format(wb(), 166, nullptr), nullptr);

  // A workbook entry with index 14 hides the built-in one.
  xls_number_format_t own{14, ucs2_dup(W("yyyy-mm-dd").data())};
  ASSERT_EQ(xls_array_push(&wb()->format_info, reinterpret_cast<void**>(&wb()->formats), &own), 0u);
  // The same string that matched built-in 14 above no longer does, so it is added as a format of
  // its own under 166, the next index after 165.
  ASSERT_EQ(xls_number_format_index(wb(), upper.data(), &index, nullptr), 0u);
  EXPECT_EQ(index, 166);
  EXPECT_EQ(ucs2_cmp(xls_get_number_format(wb(), 14, nullptr), W("yyyy-mm-dd").data()), 0);
}

TEST_F(CellFormats, LongDateAndTimeFormatsComeFromTheLocale) {
  xls_locale locale{};
  const std::vector<uint16_t> date = W("dddd, d. mmmm yyyy");
  const std::vector<uint16_t> time = W("hh:mm:ss");
  std::copy(date.begin(), date.end(), locale.format_block[xls_locale_format_long_date]);
  std::copy(time.begin(), time.end(), locale.format_block[xls_locale_format_long_time]);
  // The [$-F800] and [$-F400] prefixes mark the system's long date and long time. With a locale
  // its pattern replaces the rest of the string.
  xls_number_format_t long_date{170, ucs2_dup(W("[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy").data())};
  xls_number_format_t long_time{171, ucs2_dup(W("[$-F400]h:mm:ss\\ AM/PM").data())};
  ASSERT_EQ(xls_array_push(&wb()->format_info, reinterpret_cast<void**>(&wb()->formats), &long_date), 0u);
  ASSERT_EQ(xls_array_push(&wb()->format_info, reinterpret_cast<void**>(&wb()->formats), &long_time), 0u);
  EXPECT_EQ(ucs2_cmp(xls_get_number_format(wb(), 170, &locale), date.data()), 0);
  EXPECT_EQ(ucs2_cmp(xls_get_number_format(wb(), 171, &locale), time.data()), 0);
  // Without a locale the stored string itself is returned. The long date was pushed second to
  // last, hence count - 2.
  EXPECT_EQ(xls_get_number_format(wb(), 170, nullptr), wb()->formats[wb()->format_info.count - 2].format);
}

TEST_F(CellFormats, XfInfoFallsBackToGeneral) {
  biff_xf xf = Xf(15);
  // No format entry has index 300. The XF keeps that number, and only the lookup falls back to
  // General.
  xf.format = 300;
  uint16_t index = 0;
  ASSERT_EQ(xls_find_or_create_xf_index(wb(), &xf, &index), 0u);
  xls_xf_info info{};
  ASSERT_EQ(xls_get_xf_info(wb(), index, &info, nullptr), 0u);
  EXPECT_EQ(ucs2_cmp(info.format, W("General").data()), 0);
  EXPECT_EQ(info.type_protection, xf.type_protection);
  EXPECT_EQ(xls_get_xf_info(wb(), wb()->xf_info.count, &info, nullptr), generalErrUnknownError);
  biff_xf out{};
  // One XF was added to the 21 at the start, so 21 is the last valid index and 22 the first one
  // past the end.
  EXPECT_EQ(xls_get_xf_record(wb(), 21, &out), 0u);
  EXPECT_EQ(xls_get_xf_record(wb(), 22, &out), generalErrUnknownError);
}

TEST_F(CellFormats, ParentStyleFillsWhatTheCellLacks) {
  biff_xf style = Xf(0);
  ASSERT_NE(style.type_protection & kXfStyle, 0);
  biff_xf cell{};
  cell.type_protection = 0x0001;  // parent 0, locked
  cell.font = 0;
  // Only the number format is marked as the cell's own, so its font 0 gives way to the style's
  // font 2 while format 2 stays.
  cell.used = kXfUsedNumber;
  cell.format = 2;
  wb()->xfs[0].font = 2;  // style 0 names font 2 and defines it (its font-used bit is clear)
  uint16_t index = 0;
  ASSERT_EQ(xls_find_or_create_xf_index(wb(), &cell, &index), 0u);
  biff_xf resolved{};
  ASSERT_EQ(xls_get_parent_xf(sheet(), index, 0, 0, &resolved), 0u);
  EXPECT_EQ(resolved.font, 2);
  EXPECT_NE(resolved.used & kXfUsedFont, 0);
  EXPECT_EQ(resolved.format, 2);  // its own number format stays
  // The result describes a cell, so the style bit of the parent is not carried over.
  EXPECT_EQ(resolved.type_protection & kXfStyle, 0);
  // A parent beyond the table stops the resolution.
  cell.type_protection = 0x0FF1;
  // 0x0FF1 is parent 0xFF, 255, plus the locked bit. The call still succeeds and the cell keeps
  // its own font 0.
  ASSERT_EQ(xls_find_or_create_xf_index(wb(), &cell, &index), 0u);
  ASSERT_EQ(xls_get_parent_xf(sheet(), index, 0, 0, &resolved), 0u);
  EXPECT_EQ(resolved.font, 0);
  // A missing parent is tolerated, but an XF index that is itself outside the table is an error.
  EXPECT_EQ(xls_get_parent_xf(sheet(), 500, 0, 0, &resolved), generalErrUnknownError);
}

TEST_F(CellFormats, SameFormatIgnoresProtection) {
  biff_xf unlocked = Xf(15);
  unlocked.type_protection &= static_cast<uint16_t>(~kXfLocked);
  // Flipping the used bit makes the two XFs differ in ownership of the protection as well as in
  // the lock, and they must still compare equal.
  unlocked.used ^= kXfUsedProtection;
  uint16_t index = 0;
  ASSERT_EQ(xls_find_or_create_xf_index(wb(), &unlocked, &index), 0u);
  bool equal = false;
  ASSERT_EQ(xls_xf_same_format(sheet(), 15, index, &equal), 0u);
  EXPECT_TRUE(equal);
  ASSERT_EQ(xls_xf_same_format(sheet(), 15, 16, &equal), 0u);
  EXPECT_FALSE(equal);
  EXPECT_EQ(xls_xf_same_format(sheet(), 15, 16, nullptr), generalErrNULLPointer);
}

TEST_F(CellFormats, RowAndColumnXfs) {
  uint16_t xf = 0;
  // The getters return 1 when the row or column has no format, and still fill in the default, XF
  // 15. They return 0 when it has one.
  EXPECT_EQ(xls_get_row_xf(sheet(), 5, &xf), 1);
  EXPECT_EQ(xf, 15);
  EXPECT_EQ(xls_get_col_xf(sheet(), 3, &xf), 1);
  EXPECT_EQ(xf, 15);
  EXPECT_EQ(xls_default_cell_xf(sheet(), 3, 5), 15);

  ASSERT_EQ(xls_set_col_xf(sheet(), 3, 20), 0u);
  EXPECT_EQ(xls_get_col_xf(sheet(), 3, &xf), 0);
  EXPECT_EQ(xf, 20);
  // Formatting a column that had no entry gives it the sheet's default width, so its width does
  // not change.
  EXPECT_EQ(sheet()->columns[3].width, sheet()->default_column_width);
  EXPECT_EQ(xls_default_cell_xf(sheet(), 3, 5), 20);
  // Reading past the last column counts as having no format, while setting column 256 is refused.
  EXPECT_EQ(xls_get_col_xf(sheet(), 300, &xf), 1);
  EXPECT_EQ(xls_set_col_xf(sheet(), 256, 20), generalErrUnknownError);

  ASSERT_EQ(xls_set_row_xf(sheet(), 5, 17), 0u);
  EXPECT_EQ(xls_get_row_xf(sheet(), 5, &xf), 0);
  EXPECT_EQ(xf, 17);
  EXPECT_EQ(xls_default_cell_xf(sheet(), 3, 5), 17);  // the row wins over the column
  EXPECT_EQ(xls_default_cell_xf(sheet(), 3, 6), 20);
  biff_row_v2 row{};
  int missing = 1;
  ASSERT_EQ(xls_sheet_read_row(sheet(), 5, &row, &missing), 0u);
  EXPECT_EQ(missing, 0);
  // The row's XF counts only while this option bit is set; clearing the format below removes the
  // bit.
  EXPECT_EQ(row.options & kRowHasXf, kRowHasXf);

  ASSERT_EQ(xls_clear_row_format(sheet(), 5), 0u);
  EXPECT_EQ(xls_get_row_xf(sheet(), 5, &xf), 1);
  ASSERT_EQ(xls_sheet_read_row(sheet(), 5, &row, &missing), 0u);
  EXPECT_EQ(row.options & kRowHasXf, 0);
  ASSERT_EQ(xls_clear_column_format(sheet(), 3), 0u);
  EXPECT_EQ(xls_get_col_xf(sheet(), 3, &xf), 1);
}

}  // namespace
