/*
 * Finds, changes and shares the formats of a cached workbook. A cell, row or column holds the
 * index of an XF, which in turn points to a font, fill, border and number format in the model's
 * tables; identical records are found again rather than added twice. Formatting a cell resolves
 * its XF against the parent style, applies the change to a copy, finds or adds the result and
 * gives its index to the cell. Rows and columns do the same for their own XF and also for the
 * cells they cross. Other functions translate these records to and from BIFF form.
 */
#include "cellarium-engine/xlsx-model/CacheFormats.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/Palette.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/format/NumberFormatTables.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/CacheCells.h"
#include "cellarium-engine/xlsx-model/CacheGeometry.h"

namespace {

constexpr uint32_t kBuiltInFormats = 50;
// The lowest id given to a format the workbook adds, so that added formats stay clear of the
// built-in ones.
constexpr uint32_t kFirstOwnFormat = 164;
constexpr uint8_t kWrapText = 0x01;
constexpr uint16_t kCompareMask = 0x01FF;       // locked ... applies number format
constexpr uint16_t kSameFormatMask = 0x017E;    // without locked and the protection apply bit
constexpr uint8_t kSolid = 1;
constexpr uint16_t kSystemText = 64;
constexpr uint16_t kSystemBackground = 65;
// The answer for a colour index that neither the palette nor the system colours cover.
constexpr DRGBValue kNoColour{0, 0, 0, 0};

// Packs both flag bytes into one number, protection in the low byte and more in the high byte. The
// masks above rely on this: 0x01FF takes the whole protection byte and the lowest bit of more.
uint16_t Flags(const cel_cache_xf_t& xf) { return static_cast<uint16_t>(xf.protection | xf.more << 8); }

// The fourth component of the colour is left out of the comparison, so two colours that differ
// just there count as the same.
bool SameRgb(const DRGBValue& a, const DRGBValue& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool SameFont(const cel_cache_font_t& a, const cel_cache_font_t& b) {
  const uint32_t styles = kFontBold | kFontItalic;
  // Two missing names match each other, but a missing name does not match a present one; ucs2_cmp
  // runs only when both exist.
  const bool names = (a.name == nullptr || b.name == nullptr) ? a.name == b.name : ucs2_cmp(a.name, b.name) == 0;
  return (a.style & styles) == (b.style & styles) && a.underline == b.underline && a.size == b.size &&
         a.family == b.family && names && SameRgb(a.colour, b.colour);
}

cel_wb_cache_t* ModelOf(xls_sheet_t* sheet) { return cel_sheet_model(cel_sheet_cast(sheet)); }

// The row's XF when the row has one of its own, else 0.
uint32_t RowXf(cel_sheet_cache_t* sheet, uint32_t row) {
  // A row record can exist for other reasons, such as a height, so its XF counts only when the
  // flag says the row has one of its own.
  const cel_row_info_t* record = cel_row_info_find(sheet, row);
  return record != nullptr && (record->flags & kCacheRowOwnXf) != 0 ? record->xf : 0;
}

uint32_t ColumnXf(cel_sheet_cache_t* sheet, uint32_t column) {
  // The record starts zeroed, so a column for which the lookup fills in nothing gives XF 0, which
  // callers read as no format of its own.
  cel_col_info_t record{};
  cel_col_info_lookup(sheet, column, &record);
  return record.xf;
}

// The XF a cell, row or column names, checked: a damaged package may name one that is not there.
BrmResult StoredXf(const cel_wb_cache_t* model, uint32_t index, cel_cache_xf_t** out) {
  if (index >= model->cell_xfs.count) return generalErrUnknownError;
  *out = cel_at<cel_cache_xf_t>(&model->cell_xfs, index);
  return NO_ERROR;
}

// Bolding a row or column reaches cells of the used area that exist or sit under a formatted
// column (row), so the line's format shows over the crossing line's.
template <typename Covered>
BrmResult FormatLine(xls_file* wb, cel_sheet_cache_t* sheet, uint32_t first, uint32_t last, Covered covered,
                     const xls_format_cell_p* change, bool by_column, uint32_t fixed) {
  // Walks along one line: with by_column the column is fixed and k runs over the rows, otherwise
  // the row is fixed and k runs over the columns. A first above last visits nothing. On a failure
  // the walk stops, and positions already formatted keep their new format.
  const int32_t index = xls_sheet_index(cel_sheet_handle_of(sheet));
  for (uint32_t k = first; k <= last; ++k) {
    const uint32_t column = by_column ? fixed : k;
    const uint32_t row = by_column ? k : fixed;
    if (!covered(column, row)) continue;
    const xls_sheet_apos position{static_cast<uint32_t>(index), row, column};
    const BrmResult rc = cel_format_cell(wb, &position, change);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

bool CellExists(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row) {
  BrmResult rc = NO_ERROR;
  xls_cell_t* cell = cel_cell_cache_find_cell(&sheet->cells, column, row, &rc);
  // The reference is dropped at once; after that the pointer is compared with null but must not be
  // followed.
  cel_cell_cache_release(cell);
  return cell != nullptr;
}

}  // namespace

// Decides whether an existing XF can stand in for a new one. Fonts, fills, borders and number
// formats are compared by index, which works because their own tables are searched for an equal
// record before one is added.
bool cel_cache_xf_equal(const cel_cache_xf_t& a, const cel_cache_xf_t& b) {
  return a.num_fmt_id == b.num_fmt_id && a.font_id == b.font_id && a.fill_id == b.fill_id &&
         a.border_id == b.border_id && a.horizontal == b.horizontal && a.vertical == b.vertical &&
         (a.text_flags & kWrapText) == (b.text_flags & kWrapText) && a.indent == b.indent &&
         (Flags(a) & kCompareMask) == (Flags(b) & kCompareMask);
}

// Fills in from the style the groups the XF does not apply itself. A group is taken when the XF's
// apply bit is clear and the style's is set, and the bit is then set in the XF, so a second run
// changes nothing. With font 3 applied and no fill, a style applying font 1 and fill 4 leaves font
// 3 and gives fill 4.
void cel_cache_xf_inherit(cel_cache_xf_t* xf, const cel_cache_xf_t& style) {
  auto takes = [&](uint8_t bit, bool more) {
    const uint8_t own = more ? xf->more : xf->protection;
    const uint8_t theirs = more ? style.more : style.protection;
    return (own & bit) == 0 && (theirs & bit) != 0;
  };
  if (takes(kCacheXfApplyFont, false)) xf->font_id = style.font_id, xf->protection |= kCacheXfApplyFont;
  if (takes(kCacheXfApplyFill, false)) xf->fill_id = style.fill_id, xf->protection |= kCacheXfApplyFill;
  if (takes(kCacheXfApplyBorder, false)) xf->border_id = style.border_id, xf->protection |= kCacheXfApplyBorder;
  if (takes(kCacheXfApplyNumberFormat, true)) {
    xf->num_fmt_id = style.num_fmt_id;
    xf->more |= kCacheXfApplyNumberFormat;
  }
  if (takes(kCacheXfApplyProtection, false)) {
    const uint8_t bits = kCacheXfLocked | kCacheXfHidden;
    // The old locked and hidden bits are cleared first; merging with the style's bits alone could
    // set them but not turn them off. The other bits of the byte, such as the quote prefix, stay.
    xf->protection = static_cast<uint8_t>((xf->protection & ~bits) | (style.protection & bits) | kCacheXfApplyProtection);
  }
  if (takes(kCacheXfApplyAlignment, false)) {
    xf->horizontal = style.horizontal;
    xf->protection |= kCacheXfApplyAlignment;
  }
}

// Returns the first equal XF, so repeated formatting does not grow the table. A new one goes at
// the end and existing indexes keep their meaning. The table may reach 65536 entries, whose last
// index, 65535, still fits in 16 bits. The index pointer may be null.
BrmResult cel_find_or_add_xf(cel_wb_cache_t* model, const cel_cache_xf_t& xf, uint32_t* index) {
  for (uint32_t k = 0; k < model->cell_xfs.count; ++k) {
    if (cel_cache_xf_equal(*cel_at<cel_cache_xf_t>(&model->cell_xfs, k), xf)) {
      if (index != nullptr) *index = k;
      return NO_ERROR;
    }
  }
  // XF indexes travel as 16-bit numbers through cells and the command journal.
  if (model->cell_xfs.count > UINT16_MAX) return generalErrUnknownError;
  const BrmResult rc = xls_array_insert(&model->cell_xfs, model->cell_xfs.count, &xf);
  if (rc == NO_ERROR && index != nullptr) *index = model->cell_xfs.count - 1;
  return rc;
}

// Font and number format are written only when the XF applies them, otherwise they stay 0. To
// include what comes from the parent style, the caller passes an XF that is already resolved.
void cel_cache_xf_to_biff(biff_xf* out, const cel_cache_xf_t& xf) {
  *out = biff_xf{};
  if ((xf.protection & kCacheXfApplyFont) != 0) out->font = static_cast<uint16_t>(xf.font_id);
  if ((xf.more & kCacheXfApplyNumberFormat) != 0) out->format = static_cast<uint16_t>(xf.num_fmt_id);
  out->rotation = static_cast<uint8_t>(xf.rotation);
  if ((xf.protection & kCacheXfApplyProtection) != 0 && (xf.protection & kCacheXfLocked) != 0) {
    out->type_protection |= kXfLocked;
  }
  if ((xf.protection & kCacheXfQuotePrefix) != 0) out->type_protection |= kXfQuotePrefix;
  if ((xf.protection & kCacheXfApplyAlignment) != 0) {
    // The horizontal alignment takes bits 0 to 2 and the vertical one bits 4 to 6, with the wrap
    // flag added. Horizontal 2 and vertical 1 without wrap give 2 + 16 = 18.
    out->alignment = static_cast<uint8_t>((xf.horizontal & 7) | (xf.vertical & 7) << 4 |
                                          ((xf.text_flags & kWrapText) != 0 ? kXfWrap : 0));
  }
}

// Gives a copy of the XF with the parent style's groups merged in and leaves the stored one as it
// was. Parent 0 means nothing to inherit. A parent index outside the style table fails, but by
// then the output already holds the unmerged XF.
BrmResult cel_cache_xf_resolved(const cel_wb_cache_t* model, uint32_t index, cel_cache_xf_t* out) {
  if (index >= model->cell_xfs.count) return generalErrInvalidParameter;
  *out = *cel_at<cel_cache_xf_t>(&model->cell_xfs, index);
  if (out->parent == 0) return NO_ERROR;
  if (out->parent >= model->style_xfs.count) return generalErrUnknownError;
  cel_cache_xf_inherit(out, *cel_at<cel_cache_xf_t>(&model->style_xfs, out->parent));
  return NO_ERROR;
}

// The row's format wins over the column's. With row XF 5 and column XF 9 the position gets 5;
// without a row XF it gets 9. An index of 0 for the row counts as none.
uint32_t cel_sheet_default_xf(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row) {
  const uint32_t row_xf = RowXf(sheet, row);
  return row_xf != 0 ? row_xf : ColumnXf(sheet, column);
}

BrmResult cel_sheet_cell_xf(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, cel_cache_xf_t* out) {
  const cel_wb_cache_t* model = cel_sheet_model(sheet);
  if (model == nullptr) return generalErrNULLPointer;
  BrmResult rc = NO_ERROR;
  xls_cell_t* cell = cel_cell_cache_find_cell(&sheet->cells, column, row, &rc);
  if (rc != NO_ERROR) return rc;
  // The index is read before the reference is dropped. A missing cell is not an error: it shows
  // the format of its row or column, which is also where a cell made by formatting starts.
  const uint32_t index = cell != nullptr ? cell->xf : cel_sheet_default_xf(sheet, column, row);
  cel_cell_cache_release(cell);
  // Checked here as well as in the resolving call, which reports a bad index as
  // generalErrInvalidParameter; a bad index stored in the sheet is reported as
  // generalErrUnknownError.
  if (index >= model->cell_xfs.count) return generalErrUnknownError;
  return cel_cache_xf_resolved(model, index, out);
}

// The XF is looked up by content, never changed in place, because other cells may share the one
// this cell had.
BrmResult cel_sheet_set_cell_xf(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, const cel_cache_xf_t& xf) {
  cel_wb_cache_t* model = cel_sheet_model(sheet);
  if (model == nullptr) return generalErrNULLPointer;
  uint32_t index = 0;
  BrmResult rc = cel_find_or_add_xf(model, xf, &index);
  if (rc != NO_ERROR) return rc;
  return cel_sheet_give_cell_xf(sheet, column, row, static_cast<uint16_t>(index));
}

BrmResult cel_find_or_create_font(cel_wb_cache_t* model, uint32_t* index, const cel_cache_font_t& font) {
  for (uint32_t k = 0; k < model->fonts.count; ++k) {
    if (SameFont(*cel_at<cel_cache_font_t>(&model->fonts, k), font)) {
      *index = k;
      return NO_ERROR;
    }
  }
  cel_cache_font_t copy = font;
  // The caller may pass a name it owns itself or one of another font in the table, so the new font
  // gets its own copy. If the insert fails, that copy belongs to nobody and is freed here.
  if (font.name != nullptr && (copy.name = ucs2_dup(font.name)) == nullptr) return generalErrMemoryError;
  const BrmResult rc = xls_array_insert(&model->fonts, model->fonts.count, &copy);
  if (rc != NO_ERROR) {
    std::free(copy.name);
    return rc;
  }
  *index = model->fonts.count - 1;
  return NO_ERROR;
}

BrmResult cel_find_or_create_fill(cel_wb_cache_t* model, uint32_t* index, const cel_cache_fill_t& fill) {
  for (uint32_t k = 0; k < model->fills.count; ++k) {
    const cel_cache_fill_t* stored = cel_at<cel_cache_fill_t>(&model->fills, k);
    // Only a stored solid fill can match, so a pattern or gradient fill with the same two colours
    // is not picked by mistake.
    if (stored->pattern == kSolid && SameRgb(stored->foreground, fill.foreground) &&
        SameRgb(stored->background, fill.background)) {
      *index = k;
      return NO_ERROR;
    }
  }
  cel_cache_fill_t copy = fill;
  // Without this reset the new fill would share the stop storage of the fill passed in, and both
  // would hold the same memory.
  copy.stops = xls_array{};  // new fills are solid; the model owns no stops of the caller's
  copy.stops.memory = &model->pool.mem;
  copy.stops.element_size = sizeof(cel_cache_gradient_stop_t);
  const BrmResult rc = xls_array_insert(&model->fills, model->fills.count, &copy);
  if (rc == NO_ERROR) *index = model->fills.count - 1;
  return rc;
}

// Borders are compared byte by byte over the whole record, padding included. A caller should
// therefore start from a zeroed border, or leftover bytes could make an equal one look new and add
// it again.
BrmResult cel_find_or_create_border_index(cel_wb_cache_t* model, const cel_cache_border_t& border, uint32_t* index) {
  for (uint32_t k = 0; k < model->borders.count; ++k) {
    if (std::memcmp(cel_at<cel_cache_border_t>(&model->borders, k), &border, sizeof border) == 0) {
      *index = k;
      return NO_ERROR;
    }
  }
  const BrmResult rc = xls_array_insert(&model->borders, model->borders.count, &border);
  if (rc == NO_ERROR) *index = model->borders.count - 1;
  return rc;
}

// Sets the number format id in the XF and leaves the apply bit to the caller. The workbook's own
// formats are searched first, then the built-in ones in the given locale, so a built-in code gets
// its fixed id instead of a new record.
BrmResult cel_find_or_create_num_fmt(cel_wb_cache_t* model, cel_cache_xf_t* xf, const uint16_t* code,
                                     const xls_locale* locale) {
  if (code == nullptr) return generalErrNULLPointer;
  uint32_t largest = 0;
  for (uint32_t k = 0; k < model->num_fmts.count; ++k) {
    const cel_cache_num_fmt_t* format = cel_at<cel_cache_num_fmt_t>(&model->num_fmts, k);
    if (format->code != nullptr && ucs2_cmp(format->code, code) == 0) {
      xf->num_fmt_id = format->id;
      return NO_ERROR;
    }
    // Collected during the search, so that a format added below gets an id above the ones in use.
    if (format->id > largest) largest = format->id;
  }
  for (uint32_t id = 0; id < kBuiltInFormats; ++id) {
    const uint16_t* built_in = xls_default_format_by_index(static_cast<int>(id), locale);
    if (built_in != nullptr && ucs2_cmp(built_in, code) == 0) {
      xf->num_fmt_id = id;
      return NO_ERROR;
    }
  }
  if (largest >= UINT16_MAX) return generalErrUnknownError;  // ids travel as 16-bit numbers
  // With no own formats the new id is 164; with 170 as the largest it is 171. A largest id below
  // 163 still leads to 164.
  cel_cache_num_fmt_t added{largest + 1 > kFirstOwnFormat ? largest + 1 : kFirstOwnFormat, ucs2_dup(code)};
  if (added.code == nullptr) return generalErrMemoryError;
  const BrmResult rc = xls_array_insert(&model->num_fmts, model->num_fmts.count, &added);
  if (rc != NO_ERROR) {
    std::free(added.code);
    return rc;
  }
  xf->num_fmt_id = added.id;
  return NO_ERROR;
}

BrmResult cel_cache_xf_font(const cel_wb_cache_t* model, const cel_cache_xf_t& xf, const cel_cache_font_t** out) {
  // An XF that does not apply a font uses font 0, whatever its font_id says. The result points
  // into the model's table and belongs to it.
  const uint32_t index = (xf.protection & kCacheXfApplyFont) != 0 ? xf.font_id : 0;
  if (index >= model->fonts.count) return generalErrUnknownError;
  *out = cel_at<cel_cache_font_t>(&model->fonts, index);
  return NO_ERROR;
}

// Unlike the font, the fill is taken by its index without looking at the apply bit; the border
// below works the same way.
BrmResult cel_cache_xf_fill(const cel_wb_cache_t* model, const cel_cache_xf_t& xf, const cel_cache_fill_t** out) {
  if (xf.fill_id >= model->fills.count) return generalErrUnknownError;
  *out = cel_at<cel_cache_fill_t>(&model->fills, xf.fill_id);
  return NO_ERROR;
}

BrmResult cel_cache_xf_border(const cel_wb_cache_t* model, const cel_cache_xf_t& xf,
                              const cel_cache_border_t** out) {
  if (xf.border_id >= model->borders.count) return generalErrUnknownError;
  *out = cel_at<cel_cache_border_t>(&model->borders, xf.border_id);
  return NO_ERROR;
}

void cel_cache_font_to_biff(cel_wb_cache_t* model, xls_font_t* out, const cel_cache_font_t& font) {
  *out = xls_font_t{};
  // BIFF counts font heights in twentieths of a point, so size 11 becomes 220. Sizes above 409 are
  // held at 409 points, or 8180, which keeps the value within 16 bits.
  out->height = static_cast<uint16_t>(font.size > 409 ? 409 * 20 : font.size * 20);
  out->colour = cel_palette_color_index(model, font.colour);
  const bool bold = (font.style & kFontBold) != 0;
  out->weight = bold ? 700 : 400;
  out->options = static_cast<uint16_t>((bold ? 0x01 : 0) | ((font.style & kFontItalic) != 0 ? 0x02 : 0) |
                                       ((font.style & kFontStrike) != 0 ? 0x08 : 0));
  // The accounting underlines have BIFF values of their own.
  static const uint8_t kUnderline[] = {0, 1, 2, 0x21, 0x22};
  // Values 3 and 4 of the model become 0x21 and 0x22; a value past the table falls back to no
  // underline instead of reading beyond it.
  out->underline = font.underline < sizeof kUnderline ? kUnderline[font.underline] : 0;
  out->escapement = static_cast<uint16_t>(font.vertical <= 2 ? font.vertical : 0);
  out->family = static_cast<uint8_t>(font.family);
  out->charset = static_cast<uint8_t>(font.charset);
  out->name = font.name;  // shared, not copied: a BIFF record of the model never owns its name
}

BrmResult cel_cache_xf_biff_font(cel_wb_cache_t* model, const cel_cache_xf_t& xf, const cel_cache_font_t** font,
                                 const xls_font_t** out) {
  BrmResult rc = cel_cache_xf_font(model, xf, font);
  const uint32_t index = (xf.protection & kCacheXfApplyFont) != 0 ? xf.font_id : 0;
  // The BIFF fonts sit at the same indexes as the model's fonts and are added when first asked
  // for. With one record present, font 3 adds empty ones at 1, 2 and 3. The loop cannot run away,
  // because the font lookup has already refused an index outside the font table.
  while (rc == NO_ERROR && model->biff_fonts.count <= index) {
    const xls_font_t empty{};
    rc = xls_array_insert(&model->biff_fonts, model->biff_fonts.count, &empty);
  }
  if (rc != NO_ERROR) return rc;
  xls_font_t* record = cel_at<xls_font_t>(&model->biff_fonts, index);
  // The record is filled again at each call, even if it existed, so it follows the current font
  // and palette. The caller gets a pointer into the model and must not free it.
  cel_cache_font_to_biff(model, record, **font);
  *out = record;
  return NO_ERROR;
}

// The workbook's own formats come first, so one stored under an id below 50 replaces the built-in
// format of that id. An id from 50 up that the workbook does not define gives null.
const uint16_t* cel_cache_number_format(const cel_wb_cache_t* model, uint32_t id, const xls_locale* locale) {
  for (uint32_t k = 0; k < model->num_fmts.count; ++k) {
    const cel_cache_num_fmt_t* format = cel_at<cel_cache_num_fmt_t>(&model->num_fmts, k);
    if (format->id == id) return format->code;
  }
  return id < kBuiltInFormats ? xls_default_format_by_index(static_cast<int>(id), locale) : nullptr;
}

// The two system indexes are answered before the palette is consulted, so a workbook palette
// cannot redefine them. A workbook palette then replaces the default one entirely: an index past
// its end gives no colour rather than a default.
void cel_palette_color(const cel_wb_cache_t* model, uint32_t index, DRGBValue* out) {
  if (index == kSystemText) {
    *out = DRGBValue{255, 0, 0, 0};
  } else if (index == kSystemBackground) {
    *out = DRGBValue{255, 255, 255, 255};
  } else if (model->palette.count != 0) {
    *out = index < model->palette.count ? *cel_at<DRGBValue>(&model->palette, index) : kNoColour;
  } else if (index < 64) {
    xls_palette_index_to_rgb(index, nullptr, 0, out);
  } else {
    *out = kNoColour;
  }
}

// An exact match in the workbook's palette gives its first position. Without one, including when
// the palette is empty, the default palette decides.
uint16_t cel_palette_color_index(const cel_wb_cache_t* model, const DRGBValue& colour) {
  for (uint32_t k = 0; k < model->palette.count; ++k) {
    if (SameRgb(*cel_at<DRGBValue>(&model->palette, k), colour)) return static_cast<uint16_t>(k);
  }
  return xls_palette_index_of_rgb(colour, nullptr, 0);
}

// Gives the XF as stored, without what its parent style would add; cel_get_parent_xf is the call
// that resolves it.
BrmResult cel_get_xf_record(xls_file* wb, uint32_t index, biff_xf* out) {
  const cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || out == nullptr) return generalErrNULLPointer;
  if (index >= model->cell_xfs.count) return generalErrUnknownError;
  cel_cache_xf_to_biff(out, *cel_at<cel_cache_xf_t>(&model->cell_xfs, index));
  return NO_ERROR;
}

// The reverse of cel_cache_xf_to_biff. Font 0 and format 0 mean not applied, so they set no apply
// bit, while alignment is marked as applied even when it is 0.
BrmResult cel_find_or_create_xf_index(xls_file* wb, const biff_xf* biff, uint16_t* out) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || biff == nullptr || out == nullptr) return generalErrNULLPointer;
  cel_cache_xf_t xf{};
  if (biff->font != 0) xf.font_id = biff->font, xf.protection |= kCacheXfApplyFont;
  if (biff->format != 0) xf.num_fmt_id = biff->format, xf.more |= kCacheXfApplyNumberFormat;
  xf.rotation = biff->rotation;
  if ((biff->type_protection & kXfLocked) != 0) xf.protection |= kCacheXfLocked | kCacheXfApplyProtection;
  if ((biff->type_protection & kXfQuotePrefix) != 0) xf.protection |= kCacheXfQuotePrefix;
  xf.horizontal = biff->alignment & 7;
  const uint32_t vertical = (biff->alignment >> 4) & 7;
  // Three bits can hold up to 7, but values above 4 are replaced by 0 before they reach the table.
  xf.vertical = vertical <= 4 ? vertical : 0;
  if ((biff->alignment & kXfWrap) != 0) xf.text_flags |= kWrapText;
  xf.protection |= kCacheXfApplyAlignment;
  // Checked before the XF is added, so an XF naming a font that does not exist never enters the
  // table.
  if (xf.font_id >= model->fonts.count) return generalErrUnknownError;
  uint32_t index = 0;
  const BrmResult rc = cel_find_or_add_xf(model, xf, &index);
  if (rc == NO_ERROR) *out = static_cast<uint16_t>(index);
  return rc;
}

// Both XFs are resolved first, so a format set directly and the same one taken from a parent style
// compare as equal. The mask leaves out protection, so cells that differ only in being locked
// still match.
BrmResult cel_xf_same_format(xls_sheet_t* sheet, uint16_t first, uint16_t second, bool* equal) {
  if (equal == nullptr) return generalErrNULLPointer;
  const cel_wb_cache_t* model = ModelOf(sheet);
  if (model == nullptr) return generalErrNULLPointer;
  cel_cache_xf_t a{};
  cel_cache_xf_t b{};
  BrmResult rc = cel_cache_xf_resolved(model, first, &a);
  if (rc == NO_ERROR) rc = cel_cache_xf_resolved(model, second, &b);
  if (rc != NO_ERROR) return rc;
  *equal = a.num_fmt_id == b.num_fmt_id && a.font_id == b.font_id && a.fill_id == b.fill_id &&
           a.border_id == b.border_id && a.horizontal == b.horizontal && a.vertical == b.vertical &&
           (a.text_flags & kWrapText) == (b.text_flags & kWrapText) && a.indent == b.indent &&
           (Flags(a) & kSameFormatMask) == (Flags(b) & kSameFormatMask);
  return NO_ERROR;
}

BrmResult cel_get_parent_xf(xls_sheet_t* handle, uint16_t xf, uint32_t column, uint32_t row, biff_xf* out) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  cel_wb_cache_t* model = cel_sheet_model(sheet);
  if (model == nullptr || out == nullptr) return generalErrNULLPointer;
  // 0 and the binary side's "the position's own" both mean the row's, else the column's.
  const uint32_t index = xf == 0 || xf == 0xFFFF ? cel_sheet_default_xf(sheet, column, row) : xf;
  cel_cache_xf_t* stored = nullptr;
  BrmResult rc = StoredXf(model, index, &stored);
  if (rc != NO_ERROR) return rc;
  // The resolved XF is written back to the table. This is harmless to later resolving, because the
  // groups taken from the style now have their apply bits set and are not taken again.
  cel_cache_xf_t resolved{};
  if ((rc = cel_cache_xf_resolved(model, index, &resolved)) != NO_ERROR) return rc;
  *stored = resolved;
  cel_cache_xf_to_biff(out, resolved);
  return NO_ERROR;
}

BrmResult cel_get_xf_biff_font(xls_sheet_t* sheet, uint32_t xf, const xls_font_t** out) {
  cel_wb_cache_t* model = ModelOf(sheet);
  if (model == nullptr || out == nullptr) return generalErrNULLPointer;
  cel_cache_xf_t resolved{};
  BrmResult rc = cel_cache_xf_resolved(model, xf, &resolved);
  const cel_cache_font_t* font = nullptr;
  if (rc == NO_ERROR) rc = cel_cache_xf_biff_font(model, resolved, &font, out);
  return rc;
}

// Reads the stored XF without its parent style. The format string is borrowed, not copied, and the
// caller must not free it.
BrmResult cel_get_xf_info(xls_file* wb, uint32_t index, xls_xf_info* out, const xls_locale* locale) {
  const cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || out == nullptr) return generalErrNULLPointer;
  if (index >= model->cell_xfs.count) return generalErrUnknownError;
  biff_xf biff{};
  cel_cache_xf_to_biff(&biff, *cel_at<cel_cache_xf_t>(&model->cell_xfs, index));
  const uint16_t* format = cel_cache_number_format(model, biff.format, locale);
  // An unknown number format falls back to format 0 and then to the general format, so the caller
  // does not get a null string on success.
  if (format == nullptr) format = cel_cache_number_format(model, 0, locale);
  out->format = format != nullptr ? format : xls_bfmt_general_str;
  out->alignment = biff.alignment;
  out->type_protection = biff.type_protection;
  return NO_ERROR;
}

const uint16_t* cel_get_number_format(xls_file* wb, uint32_t id, const xls_locale* locale) {
  const cel_wb_cache_t* model = cel_cache_get(wb);
  return model != nullptr ? cel_cache_number_format(model, id, locale) : nullptr;
}

BrmResult cel_number_format_index(xls_file* wb, const uint16_t* format, uint16_t* out, const xls_locale* locale) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || out == nullptr) return generalErrNULLPointer;
  // The search writes its result into an XF, so a scratch one is used here just to carry the id
  // back. A format not found yet is added to the workbook.
  cel_cache_xf_t xf{};
  const BrmResult rc = cel_find_or_create_num_fmt(model, &xf, format, locale);
  if (rc == NO_ERROR) *out = static_cast<uint16_t>(xf.num_fmt_id);
  return rc;
}

// Tells what a cell made at this position would start with; a cell already there may have an XF of
// its own, which is not looked at.
BrmResult cel_position_xf(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint16_t* xf) {
  if (sheet == nullptr || xf == nullptr) return generalErrNULLPointer;
  *xf = static_cast<uint16_t>(cel_sheet_default_xf(cel_sheet_cast(sheet), column, row));
  return NO_ERROR;
}

// Returns 0 when the row has its own XF and 1 when it has none, so the result must not be read as
// a truth value. The column version below follows the same convention.
int cel_get_row_xf(xls_sheet_t* sheet, uint32_t row, uint16_t* xf) {
  const uint32_t own = sheet != nullptr ? RowXf(cel_sheet_cast(sheet), row) : 0;
  if (xf != nullptr) *xf = static_cast<uint16_t>(own);
  return own != 0 ? 0 : 1;
}

int cel_get_col_xf(xls_sheet_t* sheet, uint32_t column, uint16_t* xf) {
  const uint32_t own = sheet != nullptr ? ColumnXf(cel_sheet_cast(sheet), column) : 0;
  if (xf != nullptr) *xf = static_cast<uint16_t>(own);
  return own == 0 ? 1 : 0;
}

// Applies the given parts of a change to the caller's XF, adding the fonts, number formats and
// fills it needs. The XF can be half changed when this fails, so callers pass a copy and store it
// only on success.
BrmResult apply_changes_to_xf(cel_wb_cache_t* model, const xls_format_cell_p* change, cel_cache_xf_t* xf) {
  if (model == nullptr || change == nullptr || xf == nullptr) return generalErrNULLPointer;
  const cel_cache_font_t* current = nullptr;
  BrmResult rc = cel_cache_xf_font(model, *xf, &current);
  if (rc != NO_ERROR) return rc;
  // The change is made to a copy, because other XFs may use the stored font. The name is borrowed
  // until cel_find_or_create_font duplicates it for a new font.
  cel_cache_font_t font = *current;
  if (change->font_name != nullptr) {
    font.name = const_cast<uint16_t*>(change->font_name);
    font.scheme = 0;
  }
  // The change gives the height in twentieths of a point, so 220 means size 11; 0 means the size
  // is not part of the change.
  if (change->font_height != 0) font.size = change->font_height / 20u;
  if (change->colour_given != 0) cel_palette_color(model, change->font_colour, &font.colour);
  // This bit says that an underline is given, which lets the value 0 remove one. An unlisted value
  // leaves the underline as it was.
  if ((change->font_style & 0x04) != 0) {
    const uint8_t u = change->underline;
    if (u == 0) font.underline = 0;
    if (u == 1 || u == 33) font.underline = 1;
    if (u == 2 || u == 34) font.underline = 2;
  }
  if ((change->font_style & 0x01) != 0) font.style |= kFontItalic;
  if ((change->font_style & 0x02) != 0) font.style &= ~kFontItalic;
  // Only the weights 400 and 700 have an effect; others, such as 0, leave bold as it was.
  if (change->font_weight == 400) font.style &= ~kFontBold;
  if (change->font_weight == 700) font.style |= kFontBold;
  uint32_t font_index = 0;
  if ((rc = cel_find_or_create_font(model, &font_index, font)) != NO_ERROR) return rc;
  // A font is assigned even when the change names no font property. The search then finds an equal
  // font, and the XF counts as applying it itself from now on.
  xf->font_id = font_index;
  xf->protection |= kCacheXfApplyFont;
  if (change->number_format != nullptr) {
    if ((rc = cel_find_or_create_num_fmt(model, xf, change->number_format, change->locale)) != NO_ERROR) return rc;
    xf->more |= kCacheXfApplyNumberFormat;
  }
  if ((change->fill_given & 0x01) != 0) {
    cel_cache_fill_t fill{};
    fill.pattern = kSolid;
    cel_palette_color(model, change->fill_colour, &fill.foreground);
    uint32_t fill_index = 0;
    if ((rc = cel_find_or_create_fill(model, &fill_index, fill)) != NO_ERROR) return rc;
    xf->fill_id = fill_index;
    xf->protection |= kCacheXfApplyFill;
  }
  if (change->alignment_given != 0) {
    xf->horizontal = change->horizontal_alignment & 7;
    xf->protection |= kCacheXfApplyAlignment;
  }
  // The bits come in pairs, 0x01 to lock and 0x02 to unlock, 0x04 to wrap and 0x08 to stop
  // wrapping. With neither bit of a pair the setting stays; with both the later line wins, so 0x03
  // unlocks.
  if ((change->protection & 0x01) != 0) xf->protection |= kCacheXfLocked | kCacheXfApplyProtection;
  if ((change->protection & 0x02) != 0) {
    xf->protection = static_cast<uint8_t>((xf->protection & ~kCacheXfLocked) | kCacheXfApplyProtection);
  }
  if ((change->protection & 0x04) != 0) xf->text_flags |= kWrapText, xf->protection |= kCacheXfApplyAlignment;
  if ((change->protection & 0x08) != 0) xf->text_flags &= ~kWrapText, xf->protection |= kCacheXfApplyAlignment;
  return NO_ERROR;
}

// Reads the resolved XF of the position, changes that copy and stores it in the cell. Since the
// read falls back to the row's or column's XF, formatting an empty position keeps what was visible
// there and adds the change.
BrmResult cel_format_cell(xls_file* wb, const xls_sheet_apos* position, const xls_format_cell_p* change) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || position == nullptr || change == nullptr) return generalErrNULLPointer;
  if (position->sheet >= model->sheets.count) return generalErrUnknownError;
  cel_sheet_cache_t* sheet = *cel_at<cel_sheet_cache_t*>(&model->sheets, position->sheet);
  cel_cache_xf_t xf{};
  BrmResult rc = cel_sheet_cell_xf(sheet, position->column, position->row, &xf);
  if (rc == NO_ERROR) rc = apply_changes_to_xf(model, change, &xf);
  if (rc == NO_ERROR) rc = cel_sheet_set_cell_xf(sheet, position->column, position->row, xf);
  return rc;
}

namespace {

// The XF a row or column takes when the change is applied to its own XF (own): found among the
// workbook's XFs or added.
BrmResult ChangedLineXf(cel_wb_cache_t* model, uint32_t own, const xls_format_cell_p* change, uint32_t* index) {
  cel_cache_xf_t* stored = nullptr;
  BrmResult rc = StoredXf(model, own, &stored);
  if (rc != NO_ERROR) return rc;
  // Copied because the stored XF may be shared with cells and other lines, which must keep their
  // look.
  cel_cache_xf_t xf = *stored;
  if ((rc = apply_changes_to_xf(model, change, &xf)) != NO_ERROR) return rc;
  return cel_find_or_add_xf(model, xf, index);
}

}  // namespace

BrmResult cel_format_row(xls_sheet_t* handle, uint32_t row, const xls_format_cell_p* change) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  cel_wb_cache_t* model = cel_sheet_model(sheet);
  if (model == nullptr || change == nullptr) return generalErrNULLPointer;
  // The cells first: a position made a cell here starts from its column's format, which the row's
  // new format would hide.
  // Every column is looked at (there are few): a formatted column need not lie in the used area.
  BrmResult rc = FormatLine(sheet->workbook, sheet, 0, kCacheLastColumn,
                            [&](uint32_t column, uint32_t r) {
                              return CellExists(sheet, column, r) || ColumnXf(sheet, column) != 0;
                            },
                            change, false, row);
  const uint32_t own = RowXf(sheet, row);
  uint32_t index = 0;
  if (rc == NO_ERROR) rc = ChangedLineXf(model, own, change, &index);
  // When the change leaves the format as it was, the row gets no XF record of its own.
  if (rc == NO_ERROR && index != own) rc = cel_sheet_set_row_info(sheet, row, false, 0, false, 0, true, index);
  return rc;
}

// The column can be changed first here. A position that the walk visits either has a cell or lies
// in a row with its own XF, and both win over the column's, so the new column format cannot hide
// what the position started with.
BrmResult cel_format_column(xls_sheet_t* handle, uint32_t column, const xls_format_cell_p* change) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  cel_wb_cache_t* model = cel_sheet_model(sheet);
  if (model == nullptr || change == nullptr) return generalErrNULLPointer;
  const uint32_t own = ColumnXf(sheet, column);
  uint32_t index = 0;
  BrmResult rc = ChangedLineXf(model, own, change, &index);
  if (rc == NO_ERROR && index != own) rc = cel_sheet_set_col_xf(handle, column, static_cast<uint16_t>(index));
  if (rc != NO_ERROR) return rc;
  // Only the sheet's used rows are walked, up to the last valid row. Empty positions in rows
  // without a format need no cell, as the column's XF shows there.
  return FormatLine(sheet->workbook, sheet, sheet->first_row, std::min(sheet->last_row, kCacheLastRow),
                    [&](uint32_t c, uint32_t row) { return CellExists(sheet, c, row) || RowXf(sheet, row) != 0; },
                    change, true, column);
}

// Returns how many colours were written, at most 56, and leaves the rest of the array untouched.
// Skipping the first 8 entries, a workbook palette of 64 gives 56 colours and one of 20 gives 12;
// one of 8 or fewer gives 0.
uint32_t cel_get_color_palette(xls_file* wb, DRGBValue out[56]) {
  const cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || out == nullptr) return 0;
  if (model->palette.count == 0) {
    for (uint32_t k = 0; k < kXlsDefaultPaletteSize; ++k) out[k] = xls_default_palette_color(k);
    return kXlsDefaultPaletteSize;
  }
  // The workbook's own palette counts from index 0; the binary side's from index 8.
  uint32_t count = 0;
  for (uint32_t k = kXlsPaletteFirstIndex; k < model->palette.count && count < kXlsDefaultPaletteSize; ++k) {
    out[count++] = *cel_at<DRGBValue>(&model->palette, k);
  }
  return count;
}

uint16_t cel_palette_color_index(xls_file* wb, const DRGBValue& colour) {
  const cel_wb_cache_t* model = cel_cache_get(wb);
  return model != nullptr ? cel_palette_color_index(model, colour) : 0;
}

// Without a cached model the output is still set, to no colour, so the caller does not read an
// unset value.
void cel_workbook_index_to_rgb(xls_file* wb, uint32_t index, DRGBValue* out) {
  const cel_wb_cache_t* model = cel_cache_get(wb);
  if (out == nullptr) return;
  if (model == nullptr) {
    *out = kNoColour;
    return;
  }
  cel_palette_color(model, index, out);
}
