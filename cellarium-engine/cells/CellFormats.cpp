/*
 * Looks up, resolves and edits cell formats: the XF records of a workbook with the fonts and
 * number formats they name, and the XFs set on whole rows and columns. Most public functions pass
 * an .xlsx workbook on to a cel_ counterpart and otherwise work on the binary workbook's tables.
 * Cells, rows and columns hold only indexes, so a change is made on a copy of an XF, with
 * apply_changes_to_xf for instance, and xls_find_or_create_xf_index then finds or appends the
 * matching record. Table entries are matched or appended here, not altered, which keeps indexes
 * already handed out valid. For display, a cell XF is completed from its parent style, and a
 * position without a cell takes the row's XF before the column's.
 */
#include "cellarium-engine/cells/CellFormats.h"

#include <algorithm>
#include <cstdlib>

#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/cells/RowColumnUnits.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/format/NumberFormatTables.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/XlsArrayInfo.h"
#include "cellarium-engine/xlsx-model/CacheFormats.h"
#include "cellarium-engine/xlsx-model/CacheGeometry.h"

namespace {

// Only the low twelve bits of the record's field are the index; the bits above are dropped on
// reading.
constexpr uint16_t kRowXfMask = 0x0FFF;
// Formats added here are numbered from this index up, which leaves the lower ones to the built-in
// formats.
constexpr uint32_t kFirstUserFormat = 164;
constexpr uint16_t kFontBold = 0x0001;
constexpr uint16_t kFontItalic = 0x0002;
constexpr uint16_t kFontUnderlined = 0x0004;
// Only a weight above this sets the bold option; 400 itself clears it.
constexpr uint16_t kBoldFrom = 400;
// This has to cover the six bits at kXfFillPatternShift, since ApplyFill clears with the mask and
// sets with the shift.
constexpr uint32_t kFillPatternMask = 0xFC000000u;
// The last resort of xls_number_format_or_general, so that its callers get a text even if no table
// has one.
const uint16_t kGeneral[] = {'G', 'e', 'n', 'e', 'r', 'a', 'l', 0};
// A table entry with exactly this text, or the time text below, is answered with the locale's own
// long pattern instead.
const uint16_t kLongDateFormat[] = {'[', '$', '-', 'F', '8', '0', '0', ']', 'd', 'd', 'd', 'd', '\\', ',', '\\', ' ',
                                    'm', 'm', 'm', 'm', '\\', ' ', 'd', 'd', '\\', ',', '\\', ' ', 'y', 'y', 'y', 'y', 0};
const uint16_t kLongTimeFormat[] = {'[', '$', '-', 'F', '4', '0', '0', ']', 'h', ':', 'm', 'm', ':',
                                    's', 's', '\\', ' ', 'A', 'M', '/', 'P', 'M', 0};

bool SameName(const uint16_t* a, const uint16_t* b) {
  // Two missing names match each other, but a missing name does not match a present one.
  if (a == nullptr || b == nullptr) return a == b;
  return ucs2_cmp(a, b) == 0;
}

bool SameFont(const xls_font_t& candidate, const xls_font_t& wanted) {
  // A wanted family of 0 accepts any family. FindOrAddFont may fill the family in when it appends:
  // Arial asked for with family 0 is stored with 2, and without this rule the next request would
  // append it again.
  return candidate.colour == wanted.colour && candidate.height == wanted.height &&
         candidate.weight == wanted.weight && candidate.escapement == wanted.escapement &&
         candidate.underline == wanted.underline && candidate.options == wanted.options &&
         candidate.charset == wanted.charset && (wanted.family == 0 || candidate.family == wanted.family) &&
         SameName(candidate.name, wanted.name);
}

uint8_t FamilyOfName(const uint16_t* name, uint8_t family) {
  struct Known {
    const char* name;
    uint8_t family;
  } static const known[] = {{"Arial", 2}, {"Courier", 3}, {"Roman", 1}};
  if (name == nullptr) return family;
  for (const Known& k : known) {
    uint32_t i = 0;
    while (k.name[i] != 0 && name[i] == static_cast<uint16_t>(k.name[i])) ++i;
    // Both names have to end together: "Arial" gives 2, while "Arial Narrow" keeps the family
    // passed in.
    if (k.name[i] == 0 && name[i] == 0) return k.family;
  }
  return family;
}

// The font entry equal to the wanted one, appended when there is none.
BrmResult FindOrAddFont(xls_file* wb, const xls_font_t& wanted, uint32_t* entry) {
  for (uint32_t e = 0; e < wb->font_info.count; ++e) {
    if (SameFont(wb->fonts[e], wanted)) {
      *entry = e;
      return 0;
    }
  }
  xls_font_t added = wanted;
  // The new entry gets its own copy of the name, so the stored length and offset that came along
  // from another entry no longer apply.
  added.stored_name_length = 0;
  added.name_offset = 0;
  added.family = FamilyOfName(wanted.name, wanted.family);
  // The wanted name may belong to the caller or to another font entry, so the table keeps a
  // duplicate of its own.
  added.name = wanted.name != nullptr ? ucs2_dup(wanted.name) : nullptr;
  if (wanted.name != nullptr && added.name == nullptr) return generalErrMemoryError;
  const BrmResult rc = xls_array_push(&wb->font_info, reinterpret_cast<void**>(&wb->fonts), &added);
  if (rc != 0) {
    // The entry never reached the table, so nothing else would free the duplicated name.
    std::free(added.name);
    return rc;
  }
  *entry = wb->font_info.count - 1;
  return 0;
}

bool FontChangeGiven(const xls_format_cell_p& change) {
  // A null name and a zero height or weight mean "leave as it is". The three style bits stand for
  // italic on, italic off and underline given.
  return change.font_name != nullptr || change.font_height != 0 || change.font_weight != 0 ||
         change.colour_given != 0 || (change.font_style & 0x07) != 0;
}

BrmResult ApplyFontChange(xls_file* wb, const xls_format_cell_p& change, biff_xf* xf) {
  const uint32_t old_entry = xls_font_entry_of_index(xf->font);
  if (old_entry >= wb->font_info.count) return generalErrUnknownError;
  // A copy of the struct, whose name pointer still leads to the old entry's text until a new name
  // replaces it. The table entry must stay as it is because other XFs use it.
  xls_font_t font = wb->fonts[old_entry];
  if (change.font_name != nullptr) {
    // The cast only suits the field's type; the name is compared and duplicated from here on, not
    // written to.
    font.name = const_cast<uint16_t*>(change.font_name);
    font.stored_name_length = 0;
    font.name_offset = 0;
  }
  if (change.font_height != 0) font.height = change.font_height;
  if (change.font_weight != 0) {
    font.weight = change.font_weight;
    // The bold option follows the weight so that the two agree: 700 sets it and 400 clears it.
    font.options = static_cast<uint16_t>(change.font_weight > kBoldFrom ? font.options | kFontBold
                                                                        : font.options & ~kFontBold);
  }
  if (change.colour_given != 0) font.colour = change.font_colour;
  // If a change asks for italic both on and off, on wins.
  if ((change.font_style & 0x01) != 0) {
    font.options |= kFontItalic;
  } else if ((change.font_style & 0x02) != 0) {
    font.options = static_cast<uint16_t>(font.options & ~kFontItalic);
  }
  // This bit only says that the underline field counts, so a change with underline 0 removes the
  // underline.
  if ((change.font_style & 0x04) != 0) {
    font.underline = change.underline;
    font.options = static_cast<uint16_t>(change.underline != 0 ? font.options | kFontUnderlined
                                                               : font.options & ~kFontUnderlined);
  }
  uint32_t entry = 0;
  const BrmResult rc = FindOrAddFont(wb, font, &entry);
  if (rc != 0) return rc;
  // When the search comes back to the old entry, the used bit stays as it was, and an XF that
  // takes its font from its parent goes on doing so.
  if (entry != old_entry) {
    xf->font = xls_font_index_of_entry(entry);
    xf->used |= kXfUsedFont;
  }
  return 0;
}

void ApplyFill(uint8_t colour, biff_xf* xf) {
  xf->used |= kXfUsedFill;
  uint32_t pattern = xls_xf_fill_pattern(*xf);
  // An XF without a pattern gets the solid one, as a colour alone would show nothing.
  if (pattern == 0) {
    pattern = 1;
    xf->border_colours = (xf->border_colours & ~kFillPatternMask) | (pattern << kXfFillPatternShift);
  }
  if (pattern == 1) {
    // A solid fill shows its foreground, so the colour goes into the low seven bits: colour 10 on
    // 0x20C0 gives 0x208A. FillColours in CellAccess.cpp reads the fill back by the same rule.
    xf->fill_colours = static_cast<uint16_t>((xf->fill_colours & ~0x007F) | (colour & 0x7F));
  } else {
    // Other patterns keep their foreground and get the colour behind it, in the next seven bits:
    // colour 10 on 0x208A gives 0x050A.
    xf->fill_colours = static_cast<uint16_t>((xf->fill_colours & ~0x3F80) | ((colour & 0x7F) << 7));
  }
}

// Step 4 of resolving an XF: attributes the cell lacks come from a parent that has them.
void InheritFromParent(const biff_xf& parent, biff_xf* xf) {
  const bool parent_is_cell = (parent.type_protection & kXfStyle) == 0;
  auto takes = [&](uint8_t bit) {
    // An attribute is taken when the XF lacks it and the parent has it. A cell parent has it when
    // its bit is set, a style parent when its bit is clear: for a style with the bit clear the
    // test is false == false, and the attribute is taken.
    return (xf->used & bit) == 0 && ((parent.used & bit) != 0) == parent_is_cell;
  };
  if (takes(kXfUsedFont)) {
    xf->font = parent.font;
    // The bit marks the attribute as present, so code such as FillFont, which looks at used first,
    // picks up the inherited font.
    xf->used |= kXfUsedFont;
  }
  if (takes(kXfUsedAlignment)) {
    xf->alignment = parent.alignment;
    xf->used |= kXfUsedAlignment;
  }
  if (takes(kXfUsedBorder)) {
    xf->borders = parent.borders;
    // This word holds the fill pattern next to the border colours, so the parent's bits are added;
    // assigning them would wipe out the pattern of a cell with its own fill. Adding the same word
    // again for the fill below changes nothing.
    xf->border_colours |= parent.border_colours;
    xf->used |= kXfUsedBorder;
  }
  if (takes(kXfUsedFill)) {
    xf->fill_colours = parent.fill_colours;
    xf->border_colours |= parent.border_colours;
    xf->used |= kXfUsedFill;
  }
  if (takes(kXfUsedNumber)) {
    xf->format = parent.format;
    xf->used |= kXfUsedNumber;
  }
  if (takes(kXfUsedProtection)) {
    // The parent's style bit is masked off, or the resolved cell XF would read as a style
    // afterwards.
    xf->type_protection |= static_cast<uint16_t>(parent.type_protection & ~kXfStyle);
    xf->used |= kXfUsedProtection;
  }
}

bool FormatIndexUsed(const xls_file* wb, uint32_t index) {
  for (uint32_t i = 0; i < wb->format_info.count; ++i) {
    if (wb->formats[i].index == index) return true;
  }
  return false;
}

// A ROW record's own XF; own is false for a missing row or one without the has-XF option.
BrmResult ReadRowXf(xls_sheet_t* sheet, uint32_t row, uint16_t* xf, bool* own) {
  *xf = kXfDefaultCell;
  *own = false;
  // A row off the grid has no record, which counts as no XF of its own rather than as an error.
  if (row > 0xFFFF) return 0;
  biff_row_v2 record{};
  record.xf = kXfDefaultCell;
  int missing = 1;
  const BrmResult rc = xls_sheet_read_row_cached(sheet, row, &record, &missing);
  if (rc != 0) return rc;
  // Without the option the record's XF field says nothing, whatever it contains, and the column's
  // XF applies.
  if (missing == 0 && (record.options & kRowHasXf) != 0) {
    *xf = record.xf & kRowXfMask;
    *own = true;
  }
  return 0;
}

}  // namespace

// Font index 4 is not used in the binary format, so higher indexes are one ahead of the table:
// index 3 is entry 3 and index 5 is entry 4.
uint32_t xls_font_entry_of_index(uint16_t font_index) { return font_index > 3 ? font_index - 1u : font_index; }

// The inverse of the function above: entry 3 stays 3, and entry 4 becomes index 5.
uint16_t xls_font_index_of_entry(uint32_t entry) { return static_cast<uint16_t>(entry > 3 ? entry + 1 : entry); }

// The parent index lies above four flag bits: 0x0029 gives parent 2.
uint16_t xls_xf_parent(const biff_xf& xf) { return static_cast<uint16_t>(xf.type_protection >> 4); }

uint32_t xls_xf_fill_pattern(const biff_xf& xf) { return (xf.border_colours >> kXfFillPatternShift) & 0x3F; }

bool xls_xf_equal(const biff_xf& a, const biff_xf& b) {
  // The used bits count too, so two XFs with equal values that inherit different attributes remain
  // separate records.
  return a.font == b.font && a.format == b.format && a.type_protection == b.type_protection &&
         a.alignment == b.alignment && a.rotation == b.rotation && a.indent == b.indent && a.used == b.used &&
         a.borders == b.borders && a.border_colours == b.border_colours && a.fill_colours == b.fill_colours;
}

BrmResult xls_get_xf_record(xls_file* wb, uint32_t index, biff_xf* out) {
  if (xls_is_xlx(wb)) return cel_get_xf_record(wb, index, out);
  if (wb == nullptr || out == nullptr) return generalErrNULLPointer;
  if (index >= wb->xf_info.count) return generalErrUnknownError;
  *out = wb->xfs[index];
  return 0;
}

BrmResult xls_find_or_create_xf_index(xls_file* wb, const biff_xf* xf, uint16_t* out) {
  if (xls_is_xlx(wb)) return cel_find_or_create_xf_index(wb, xf, out);
  if (wb == nullptr || xf == nullptr || out == nullptr) return generalErrNULLPointer;
  // The first equal record wins, so repeated requests for one format share an index and the table
  // does not grow.
  for (uint32_t i = 0; i < wb->xf_info.count; ++i) {
    if (xls_xf_equal(wb->xfs[i], *xf)) {
      *out = static_cast<uint16_t>(i);
      return 0;
    }
  }
  // The index is 16 bits wide in every cell, row and column that names it.
  if (wb->xf_info.count >= 0xFFFF) return generalErrUnknownError;
  // The count was at most 0xFFFE here, so the highest index handed out is 0xFFFE. That leaves
  // 0xFFFF free for xls_get_parent_xf, which reads it as "the XF of the position".
  const BrmResult rc = xls_array_push(&wb->xf_info, reinterpret_cast<void**>(&wb->xfs), xf);
  if (rc != 0) return rc;
  *out = static_cast<uint16_t>(wb->xf_info.count - 1);
  return 0;
}

BrmResult xls_xf_same_format(xls_sheet_t* sheet, uint16_t first, uint16_t second, bool* equal) {
  if (xls_is_xlx(sheet)) return cel_xf_same_format(sheet, first, second, equal);
  if (equal == nullptr) return generalErrNULLPointer;
  if (sheet == nullptr) return generalErrNULLPointer;
  biff_xf a{};
  biff_xf b{};
  BrmResult rc = xls_get_xf_record(sheet->workbook, first, &a);
  if (rc == 0) rc = xls_get_xf_record(sheet->workbook, second, &b);
  if (rc != 0) return rc;
  // Taking over the second record's field leaves the lock, the quote prefix and the parent style
  // out of the comparison; the used bit for protection is evened out next for the same reason.
  a.type_protection = b.type_protection;
  a.used = static_cast<uint8_t>((a.used & ~kXfUsedProtection) | (b.used & kXfUsedProtection));
  *equal = xls_xf_equal(a, b);
  return 0;
}

int xls_get_row_xf(xls_sheet_t* sheet, uint32_t row, uint16_t* xf) {
  if (xls_is_xlx(sheet)) return cel_get_row_xf(sheet, row, xf);
  uint16_t index = kXfDefaultCell;
  bool own = false;
  if (sheet != nullptr) ReadRowXf(sheet, row, &index, &own);
  if (xf != nullptr) *xf = own ? index : kXfDefaultCell;
  // The result is not an error code: 0 means that the row has its own XF, and 1 means that it has
  // none or could not be read.
  return own ? 0 : 1;
}

BrmResult xls_formatted_rows(xls_sheet_t* sheet, uint32_t first, uint32_t last,
                             std::vector<std::pair<uint32_t, uint16_t>>* out) {
  if (xls_is_xlx(sheet)) return cel_formatted_rows(sheet, first, last, out);
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  out->clear();
  // A start below the grid gives an empty list and success; a last row beyond it is cut back to
  // 0xFFFF in the read.
  if (first > 0xFFFF) return NO_ERROR;
  std::vector<biff_row_v2> rows;
  xls_file* wb = sheet->workbook;
  const BrmResult rc = xls_read_ROW_range(wb->stream, sheet->index_offset, first, std::min<uint32_t>(last, 0xFFFF), &rows);
  if (rc != NO_ERROR) return rc;
  for (const biff_row_v2& row : rows) {
    // The same option and mask as in ReadRowXf, so both report the same XF for a row.
    if ((row.options & kRowHasXf) != 0) out->emplace_back(row.row, uint16_t(row.xf & kRowXfMask));
  }
  return NO_ERROR;
}

int xls_get_col_xf(xls_sheet_t* sheet, uint32_t column, uint16_t* xf) {
  if (xls_is_xlx(sheet)) return cel_get_col_xf(sheet, column, xf);
  uint16_t index = kXfDefaultCell;
  if (sheet != nullptr && column < 256 && sheet->columns[column].set != 0) index = sheet->columns[column].xf;
  if (xf != nullptr) *xf = index;
  // As for rows, 0 means an XF of its own. A column set explicitly to the default XF answers 1,
  // like one never set.
  return index == kXfDefaultCell ? 1 : 0;
}

BrmResult xls_set_row_xf(xls_sheet_t* sheet, uint32_t row, uint16_t xf) {
  if (xls_is_xlx(sheet)) return cel_sheet_set_row_xf(sheet, row, xf);
  if (sheet == nullptr) return generalErrNULLPointer;
  if (row > 0xFFFF) return generalErrUnknownError;
  biff_row_v2 record{};
  record.xf = kXfDefaultCell;
  int missing = 1;
  // The record is read first and written back whole, so the row's other settings survive a change
  // of its XF.
  BrmResult rc = xls_sheet_read_row(sheet, row, &record, &missing);
  if (rc != 0) return rc;
  // Setting the default XF removes the option instead of storing it, so the row stops overriding
  // its columns and xls_position_xf falls through to them.
  record.options = static_cast<uint16_t>(xf == kXfDefaultCell ? record.options & ~kRowHasXf : record.options | kRowHasXf);
  record.xf = xf;
  return xls_sheet_write_row(sheet, row, &record);
}

BrmResult xls_set_col_xf(xls_sheet_t* sheet, uint32_t column, uint16_t xf) {
  if (xls_is_xlx(sheet)) return cel_sheet_set_col_xf(sheet, column, xf);
  if (sheet == nullptr) return generalErrNULLPointer;
  if (column >= 256) return generalErrUnknownError;
  xls_column_t& entry = sheet->columns[column];
  // A column not set before is filled with the sheet's default width, so giving it a format does
  // not change how wide it is.
  if (entry.set == 0) entry = xls_column_t{sheet->default_column_width, kXfDefaultCell, 0, 1};
  entry.xf = xf;
  xls_col_drop_plain_record(sheet, column);
  return 0;
}

BrmResult xls_clear_row_format(xls_sheet_t* sheet, uint32_t row) {
  // The default XF is 0 in an .xlsx workbook but kXfDefaultCell in a binary one.
  return xls_set_row_xf(sheet, row, xls_is_xlx(sheet) ? 0 : kXfDefaultCell);
}

BrmResult xls_clear_column_format(xls_sheet_t* sheet, uint32_t column) {
  return xls_set_col_xf(sheet, column, xls_is_xlx(sheet) ? 0 : kXfDefaultCell);
}

BrmResult xls_position_xf(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint16_t* xf) {
  if (xls_is_xlx(sheet)) return cel_position_xf(sheet, column, row, xf);
  bool own = false;
  const BrmResult rc = ReadRowXf(sheet, row, xf, &own);
  if (rc != 0) return rc;
  // The row's XF comes before the column's. The return value can be ignored, because the call
  // stores the default XF when the column has none.
  if (!own) xls_get_col_xf(sheet, column, xf);
  return 0;
}

uint16_t xls_default_cell_xf(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  if (xls_is_xlx(sheet)) return static_cast<uint16_t>(cel_sheet_default_xf(cel_sheet_cast(sheet), column, row));
  uint16_t xf = kXfDefaultCell;
  // A failed lookup gives the default XF, for callers that need an index in any case.
  if (sheet == nullptr || xls_position_xf(sheet, column, row, &xf) != 0) return kXfDefaultCell;
  return xf;
}

BrmResult xls_get_parent_xf(xls_sheet_t* sheet, uint16_t xf, uint32_t column, uint32_t row, biff_xf* out) {
  if (xls_is_xlx(sheet)) return cel_get_parent_xf(sheet, xf, column, row, out);
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  // The value 0xFFFF stands for a cell without an XF of its own; column and row matter only in
  // this case.
  if (xf == 0xFFFF) {
    const BrmResult rc = xls_position_xf(sheet, column, row, &xf);
    if (rc != 0) return rc;
  }
  xls_file* wb = sheet->workbook;
  BrmResult rc = xls_get_xf_record(wb, xf, out);
  if (rc != 0) return rc;
  const uint16_t parent = xls_xf_parent(*out);
  // With no parent, or one outside the table, the XF stands as it is and this is still a success.
  if (parent == kXfNoParent || parent >= wb->xf_info.count) return 0;
  // Only one level is resolved, and only in the caller's copy; the table's record keeps its own
  // used bits.
  InheritFromParent(wb->xfs[parent], out);
  return 0;
}

const uint16_t* xls_get_number_format(xls_file* wb, uint32_t index, const xls_locale* locale) {
  if (xls_is_xlx(wb)) return cel_get_number_format(wb, index, locale);
  if (wb == nullptr) return nullptr;
  // The workbook's formats come before the built-in ones, so a file can give a built-in index
  // another text. An entry without a text is passed over, and the built-in one may still answer.
  for (uint32_t i = 0; i < wb->format_info.count; ++i) {
    const xls_number_format_t& entry = wb->formats[i];
    if (entry.index != index || entry.format == nullptr) continue;
    // With a null locale the stored text is returned unchanged.
    if (locale != nullptr && ucs2_cmp(entry.format, kLongDateFormat) == 0) {
      return locale->format_block[xls_locale_format_long_date];
    }
    if (locale != nullptr && ucs2_cmp(entry.format, kLongTimeFormat) == 0) {
      return locale->format_block[xls_locale_format_long_time];
    }
    return entry.format;
  }
  if (index < static_cast<uint32_t>(kXlsDefaultFormatCount)) {
    return xls_default_format_by_index(static_cast<int>(index), locale);
  }
  return nullptr;
}

const uint16_t* xls_number_format_or_general(xls_file* wb, uint16_t* index, const xls_locale* locale) {
  const uint16_t* format = xls_get_number_format(wb, *index, locale);
  if (format != nullptr) return format;
  *index = 0;
  // The caller's index was just set to 0, so the text has to be that of format 0 as well.
  format = xls_get_number_format(wb, 0, nullptr);
  return format != nullptr ? format : kGeneral;
}

BrmResult xls_number_format_index(xls_file* wb, const uint16_t* format, uint16_t* out, const xls_locale* locale) {
  if (xls_is_xlx(wb)) return cel_number_format_index(wb, format, out, locale);
  if (wb == nullptr || format == nullptr || out == nullptr) return generalErrNULLPointer;
  for (uint32_t i = 0; i < wb->format_info.count; ++i) {
    if (wb->formats[i].format != nullptr && ucs2_cmpi(wb->formats[i].format, format) == 0) {
      *out = wb->formats[i].index;
      return 0;
    }
  }
  for (int j = 0; j < kXlsDefaultFormatCount; ++j) {
    const uint16_t* built_in = xls_default_format_by_index(j, locale);
    // A built-in index that the workbook's table also holds is not usable, because
    // xls_get_number_format would answer it with the table's text. If the table has its own entry
    // 14, the built-in format 14 is added under a new index instead.
    if (built_in != nullptr && ucs2_cmpi(built_in, format) == 0 && !FormatIndexUsed(wb, static_cast<uint32_t>(j))) {
      *out = static_cast<uint16_t>(j);
      return 0;
    }
  }
  // The lowest free index is taken: with 164 and 165 in use the new format becomes 166.
  uint32_t index = kFirstUserFormat;
  while (index < 0xFFFF && FormatIndexUsed(wb, index)) ++index;
  if (index >= 0xFFFF) return generalErrUnknownError;
  xls_number_format_t entry{static_cast<uint16_t>(index), ucs2_dup(format)};
  if (entry.format == nullptr) return generalErrMemoryError;
  const BrmResult rc = xls_array_push(&wb->format_info, reinterpret_cast<void**>(&wb->formats), &entry);
  if (rc != 0) {
    // The push failed, so the duplicated text has no owner and is freed here.
    std::free(entry.format);
    return rc;
  }
  *out = entry.index;
  return 0;
}

BrmResult xls_get_xf_info(xls_file* wb, uint32_t index, xls_xf_info* out, const xls_locale* locale) {
  if (xls_is_xlx(wb)) return cel_get_xf_info(wb, index, out, locale);
  if (wb == nullptr || out == nullptr) return generalErrNULLPointer;
  if (index >= wb->xf_info.count) return generalErrUnknownError;
  const biff_xf& xf = wb->xfs[index];
  // A local copy, because the call below may set the index to 0 and must not change the XF table
  // that way.
  uint16_t format = xf.format;
  out->format = xls_number_format_or_general(wb, &format, locale);
  out->alignment = xf.alignment;
  out->type_protection = xf.type_protection;
  return 0;
}

BrmResult xls_get_xf_biff_font(xls_sheet_t* sheet, uint32_t xf, const xls_font_t** out) {
  if (xls_is_xlx(sheet)) return cel_get_xf_biff_font(sheet, xf, out);
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  xls_file* wb = sheet->workbook;
  if (xf >= wb->xf_info.count) return generalErrUnknownError;
  // The font index needs converting before it can address the table. The XF's own font is taken
  // here, without looking at its used bits or its parent.
  const uint32_t entry = xls_font_entry_of_index(wb->xfs[xf].font);
  if (entry >= wb->font_info.count) return generalErrUnknownError;
  *out = &wb->fonts[entry];
  return 0;
}

// Works on the caller's XF record, though the workbook's format and font tables may gain entries.
// After a failure the record can hold the parts applied so far, so it should be dropped rather
// than stored.
BrmResult apply_changes_to_xf(xls_file* wb, const xls_format_cell_p* change, biff_xf* xf) {
  if (wb == nullptr || change == nullptr || xf == nullptr) return generalErrNULLPointer;
  if (change->number_format != nullptr) {
    uint16_t index = 0;
    const BrmResult rc = xls_number_format_index(wb, change->number_format, &index, change->locale);
    if (rc != 0) return rc;
    xf->format = index;
    // The used bit is set with the value, or InheritFromParent could replace the new format by the
    // parent's.
    xf->used |= kXfUsedNumber;
  }
  if (FontChangeGiven(*change)) {
    const BrmResult rc = ApplyFontChange(wb, *change, xf);
    if (rc != 0) return rc;
  }
  if ((change->alignment_given & 0x01) != 0) {
    // Only the low three bits are the horizontal alignment; the rest of the byte is kept.
    xf->alignment = static_cast<uint8_t>((xf->alignment & ~0x07) | (change->horizontal_alignment & 0x07));
    xf->used |= kXfUsedAlignment;
  }
  if ((change->fill_given & 0x01) != 0) ApplyFill(change->fill_colour, xf);
  // The low two bits mean lock and unlock, the next two wrap on and wrap off, and in each pair
  // "on" wins. A value of 0x06 unlocks the cell and turns wrapping on; 0 leaves both alone.
  if ((change->protection & 0x03) != 0) {
    xf->used |= kXfUsedProtection;
    xf->type_protection = static_cast<uint16_t>((change->protection & 0x01) != 0 ? xf->type_protection | kXfLocked
                                                                                 : xf->type_protection & ~kXfLocked);
  }
  if ((change->protection & 0x0C) != 0) {
    // Wrapping arrives in the protection field but is stored in the alignment byte, so it is the
    // alignment bit that has to be marked.
    xf->used |= kXfUsedAlignment;
    xf->alignment = static_cast<uint8_t>((change->protection & 0x04) != 0 ? xf->alignment | kXfWrap
                                                                         : xf->alignment & ~kXfWrap);
  }
  return 0;
}
