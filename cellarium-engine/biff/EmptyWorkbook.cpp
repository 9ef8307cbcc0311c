// The workbook a new binary document starts as: fixed globals (fonts, the built-in currency and
// accounting formats, cell and style XFs, styles), three worksheets and an empty shared-string table.
#include <cstring>
#include <initializer_list>

#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

struct BuiltInFormat {
  uint16_t index;
  // Written one byte per character with its strlen as the count, so a code has to stay within
  // 8-bit characters.
  const char* code;
};

const BuiltInFormat kFormats[] = {
    {5, "\"$\"#,##0_);(\"$\"#,##0)"},
    {6, "\"$\"#,##0_);[Red](\"$\"#,##0)"},
    {7, "\"$\"#,##0.00_);(\"$\"#,##0.00)"},
    {8, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
    {42, "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {41, "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)"},
    {44, "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
    {43, "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)"},
};

struct CellXf {
  uint16_t font;
  uint16_t format;
  // Bit 2 makes a style XF and the upper 12 bits name the parent: 0xFFF5 is a style XF without
  // one, 0x0001 a locked cell XF whose parent is XF 0.
  uint16_t type;
  uint8_t used;
};

// XF k of the 21 that PutGlobals writes. STYLE records refer to XFs by position, so the order is
// fixed. From 16 on the format comes from kStyleFormats[k - 16]: k = 18 gives format 44, and k
// must not exceed 20.
CellXf XfOf(unsigned k) {
  if (k == 0) return {0, 0, 0xFFF5, 0x00};
  if (k <= 2) return {1, 0, 0xFFF5, 0xF4};
  if (k <= 4) return {2, 0, 0xFFF5, 0xF4};
  if (k <= 14) return {0, 0, 0xFFF5, 0xF4};
  if (k == 15) return {0, 0, 0x0001, 0x00};
  static const uint16_t kStyleFormats[] = {43, 41, 44, 42, 9};
  return {1, kStyleFormats[k - 16], 0xFFF5, 0xF8};
}

// Pairs of XF index and built-in style id. 0x10 to 0x14 are XFs 16 to 20, the last branch of XfOf,
// so both tables have to change together.
const uint8_t kStyles[][2] = {{0x10, 3}, {0x11, 6}, {0x12, 4}, {0x13, 7}, {0x00, 0}, {0x14, 5}};

// Each header states its body length before the body is written, so the lengths have to match the
// fields by hand: FONT is 5 words, 4 bytes, count, option byte and 5 characters, 10 + 4 + 2 + 5 =
// 21.
void PutGlobals(BiffWriter* w) {
  biff_bof_v8 bof = xls_default_bof(kBofGlobals);
  biff_put_bof(w, bof);
  biff_put_header(w, BIFF_WINDOW1, 18);
  for (uint16_t v : {480, 45, 15180, 9855, 0x0038, 0, 0, 1, 600}) w->U16(v);
  biff_put_header(w, BIFF_DATEMODE, 2);
  w->U16(0);
  for (int k = 0; k < 4; ++k) {
    biff_put_header(w, BIFF_FONT, 21);
    for (uint16_t v : {200, 0, 0x7FFF, 400, 0}) w->U16(v);
    for (uint8_t v : {0, 0, 0, 0x5D}) w->U8(v);
    w->U8(5);
    w->U8(0);
    w->Bytes("Arial", 5);
  }
  for (const BuiltInFormat& f : kFormats) {
    uint16_t n = static_cast<uint16_t>(std::strlen(f.code));
    biff_put_header(w, BIFF_FORMAT, static_cast<uint16_t>(2 + 3 + n));
    w->U16(f.index);
    w->U16(n);
    w->U8(0);
    w->Bytes(f.code, n);
  }
  for (unsigned k = 0; k < 21; ++k) {
    CellXf xf = XfOf(k);
    biff_put_header(w, BIFF_XF, 20);
    w->U16(xf.font);
    w->U16(xf.format);
    w->U16(xf.type);
    for (uint8_t v : {0x20, 0, 0}) w->U8(v);
    w->U8(xf.used);
    w->Zeros(8);
    w->U16(0x20C0);
  }
  for (const auto& s : kStyles) {
    biff_put_header(w, BIFF_STYLE, 4);
    // Bit 15 marks a built-in style, which is why an id follows instead of a name.
    w->U16(static_cast<uint16_t>(0x8000 | s[0]));
    w->U8(s[1]);
    w->U8(0xFF);
  }
}

void PutTail(BiffWriter* w) {
  biff_put_header(w, BIFF_COUNTRY, 4);
  w->U16(1);
  w->U16(1);
  biff_put_header(w, BIFF_SST, 8);
  // Total and unique string counts, both 0; EXTSST therefore has no bucket entries behind its
  // bucket size.
  w->Zeros(8);
  biff_put_header(w, BIFF_EXTSST, 2);
  w->U16(8);
  biff_put_header(w, BIFF_EOF, 0);
}

}  // namespace

BrmResult xls_create_empty_workbook(const xls_pool* pool, const xls_locale* locale, uint8_t* buffer, brm_io* io) {
  if (!buffer || !io) return generalErrNULLPointer;
  BiffWriter w(buffer, kBiffRecordBufferSize);
  PutGlobals(&w);
  if (!w.ok()) return kBiffErrDamaged;
  uint32_t pos = static_cast<uint32_t>(w.pos());
  BrmResult rc = io_write_exact(io, buffer, pos, 0);
  if (rc != NO_ERROR) return rc;

  uint32_t boundsheets[3];
  for (unsigned k = 0; k < 3; ++k) {
    uint16_t fallback[8];
    const uint16_t* name = xls_new_book_sheet_name(locale, k, fallback);
    BiffWriter b = biff_record_writer(buffer);
    // Holds the place of the substream position, which is known only once the tail is written; the
    // last loop fills it in.
    b.U32(0);
    b.U8(0);
    b.U8(kSheetKindWorksheet);
    unsigned size = xls_STRING_write(buffer + kBiffHeaderSize + 6, kBiffMaxBody - 6, true, name, ucs2_len(name));
    if (!b.ok() || size == 0) return kBiffErrDamaged;
    biff_set_record_header(buffer, BIFF_BOUNDSHEET, static_cast<uint16_t>(size + 6));
    boundsheets[k] = pos;
    if ((rc = cel_write_record(io, pos, buffer)) != NO_ERROR) return rc;
    pos += kBiffHeaderSize + size + 6;
  }

  BiffWriter tail(buffer, kBiffRecordBufferSize);
  PutTail(&tail);
  if ((rc = io_write_exact(io, buffer, static_cast<unsigned>(tail.pos()), pos)) != NO_ERROR) return rc;
  pos += static_cast<uint32_t>(tail.pos());

  for (unsigned k = 0; k < 3; ++k) {
    // The stream's current end is where this sheet's substream goes, so the BOUNDSHEET is patched
    // just before the insertion; pos then moves on by the length reported.
    if ((rc = io_write_le32(io, boundsheets[k] + kBiffHeaderSize, pos)) != NO_ERROR) return rc;
    uint32_t length = 0;
    rc = insert_sheet_substream(pool, io, buffer, pos, k == 0 ? kWindow2Selected : kWindow2Plain, &length, nullptr,
                                nullptr, kSheetKindWorksheet);
    if (rc != NO_ERROR) return rc;
    pos += length;
  }
  return NO_ERROR;
}
