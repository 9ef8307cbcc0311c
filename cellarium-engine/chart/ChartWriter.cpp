/*
 * Serializes a chart description into BIFF8 records and splices them into a workbook stream.
 * xls_insert_chart walks to the EOF, has the records built in a local vector, inserts them there
 * and reports the shift. In between, ChartRecordWriter's pieces each fill a Body, and Record puts
 * a header in front of it and appends both to the shared output, so the order of calls is the
 * order in the file. Blocks nest through paired Begin and End records, some of them opened in one
 * method and closed in another. Failures come back as a BrmResult and can leave half a chart in
 * the output, so a caller must then drop what was appended.
 */
#include "cellarium-engine/chart/ChartWriter.h"

#include <algorithm>
#include <cstring>

#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/chart/ChartRecordTypes.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

enum : uint8_t { kAiNone = 0, kAiText = 1, kAiReference = 2 };
enum : int { kLinkNone = -1, kLinkTitle = 1, kLinkValueAxis = 2, kLinkCategoryAxis = 3 };
// SeriesText stores the length in a single byte, so 255 is the longest text it can describe.
// Cached labels are cut to the same limit.
constexpr uint32_t kMaxTitle = 255;
constexpr BrmResult kDamaged = 0x073700FF;

}  // namespace

// One record body being built.
class ChartRecordWriter::Body {
 public:
  // The appenders return the body so that calls chain, and they write the low byte first:
  // U16(0x011F) appends 1F 01. Higher bits of a value too wide for its field are dropped silently,
  // so ranges must be checked by the caller.
  Body& U8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); return *this; }
  Body& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  Body& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  Body& F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
  }
  Body& Zeros(size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  Body& Bytes(const uint8_t* p, size_t n) {
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

BrmResult ChartRecordWriter::Chart() {
  // This is checked before the first record, so a refusal leaves the output untouched. Point
  // counts and point numbers are later written as 16-bit fields, which 32,000 still fits.
  if (d_.series_count != 0 && Points() > kChartMaxPoints) return kDamaged;
  Record(CH_HEADER, Body());
  Record(CH_FOOTER, Body());
  Record(CH_HCENTER, Body().U16(0));
  Record(CH_VCENTER, Body().U16(0));
  Record(CH_SETUP, Body().U16(0).U16(100).U16(0).U16(1).U16(1).U16(4).U16(600).U16(600).F64(0).F64(0).U16(1));
  Record(CH_PRINTSIZE, Body().U16(3));
  Record(CH_UNITS, Body().U16(0));
  Record(CH_CHART, Body().Zeros(16));
  Begin();
  Record(CH_SCL, Body().U16(1).U16(1));
  Record(CH_PLOTGROWTH, Body().U32(0x00010000).U32(0x00010000));
  for (uint32_t n = 0; n < d_.series_count; ++n) {
    BrmResult rc = Series(n);
    if (rc != NO_ERROR) return rc;
  }
  Record(CH_SHTPROPS, Body().U16(0x000E).U8(0).U8(0));
  for (uint16_t kind : {2, 3}) {
    Record(CH_DEFAULTTEXT, Body().U16(kind));
    Text(nullptr, kLinkNone, true);
  }
  // Axes opens the AXISPARENT block and leaves it open, because the chart group below belongs
  // inside it. The End marked AXISPARENT further down closes it, so neither half can be moved
  // alone.
  Axes();
  Record(CH_CHARTFORMAT, Body().Zeros(16).U16(d_.type == CHART_FAMILY_PIE ? 1 : 0).U16(0));
  Begin();
  TypeRecord();
  if (ThreeD()) Chart3D();
  Record(CH_LEGEND, Body().U32(3442).U32(1969).U32(541).U32(128).U8(3).U8(1).U16(0x0037));
  Begin();
  Text(nullptr, kLinkNone, false);
  End();
  Stock();
  End();  // CHARTFORMAT
  End();  // AXISPARENT
  // The title is written after AXISPARENT is closed but before CHART is, which makes it a child of
  // the chart and not of the axes.
  if (d_.title != nullptr && d_.title[0] != 0) Text(d_.title, kLinkTitle, true);
  End();  // CHART
  return CachedValues();
}

bool ChartRecordWriter::Scatter() const { return d_.type == CHART_FAMILY_SCATTER; }
bool ChartRecordWriter::Bar() const { return d_.type == CHART_FAMILY_BAR; }
bool ChartRecordWriter::ThreeD() const { return (d_.flags & CHART_DESC_3D) != 0; }
bool ChartRecordWriter::XLine() const { return cel_chart_has_shared_line(&d_); }
uint32_t ChartRecordWriter::Points() const { return cel_chart_points_per_series(&d_); }

// The header is four bytes, opcode then body length, both low byte first. The length field has 16
// bits; the longest body built here is a LABEL of 255 characters, 9 + 510 = 519 bytes.
void ChartRecordWriter::Record(uint16_t opcode, const Body& body) {
  const std::vector<uint8_t>& b = body.bytes();
  out_->push_back(static_cast<uint8_t>(opcode));
  out_->push_back(static_cast<uint8_t>(opcode >> 8));
  out_->push_back(static_cast<uint8_t>(b.size()));
  out_->push_back(static_cast<uint8_t>(b.size() >> 8));
  out_->insert(out_->end(), b.begin(), b.end());
}
void ChartRecordWriter::Begin() { Record(CH_BEGIN, Body()); }
void ChartRecordWriter::End() { Record(CH_END, Body()); }

void ChartRecordWriter::AutomaticLine() { Record(CH_LINEFORMAT, Body().U32(0).U16(0).U16(0).U16(0x0005).U16(0)); }
void ChartRecordWriter::Line(uint16_t pattern, uint16_t options) {
  Record(CH_LINEFORMAT, Body().U32(0).U16(pattern).U16(0xFFFF).U16(options).U16(79));
}
void ChartRecordWriter::AutomaticArea() {
  Record(CH_AREAFORMAT, Body().U32(0xFFFFFFFF).U32(0xFFFFFFFF).U16(1).U16(1).U16(0).U16(0));
}
void ChartRecordWriter::Marker(uint16_t kind, uint16_t colour_index) {
  Record(CH_MARKERFORMAT, Body().U32(0).U32(0).U16(kind).U16(0).U16(colour_index).U16(colour_index).U32(60));
}

void ChartRecordWriter::SeriesText(const uint16_t* text) {
  const uint32_t n = std::min<uint32_t>(ucs2_len(text), kMaxTitle);
  Body body;
  body.U16(0).U8(n).U8(1);
  for (uint32_t k = 0; k < n; ++k) body.U16(text[k]);
  Record(CH_SERIESTEXT, body);
}

// AI of a text (followed by its SERIESTEXT when there is text) or of nothing.
void ChartRecordWriter::TextAi(uint8_t link, uint8_t type, const uint16_t* text) {
  Record(CH_AI, Body().U8(link).U8(type).U16(0).U16(0).U16(0));
  if (type == kAiText && text != nullptr && text[0] != 0) SeriesText(text);
}

// AI of a reference formula of one node, on the sheet.
BrmResult ChartRecordWriter::FormulaAi(uint8_t link, xls_expr_t* node, xls_sheet_t* sheet) {
  xls_packed_expr_t formula{};
  // The formula only borrows the caller's node. The caller frees it after this returns, whether or
  // not the tokens could be written.
  formula.count = 1;
  formula.nodes = node;
  uint8_t tokens[64];
  uint32_t token_length = 0, total = 0;
  xls_formula_links links = xls_file_formula_links(wb_);
  BrmResult rc = expr_write_formula(&links, tokens, sizeof tokens, &token_length, &total, sheet, 0, 0, &formula,
                                    XLS_WRITE_NAME_OR_CHART, 1);
  if (rc != NO_ERROR) return rc;
  // The length field carries token_length while the bytes copied are total, so the two results of
  // expr_write_formula must not be swapped.
  Record(CH_AI, Body().U8(link).U8(kAiReference).U16(0).U16(0).U16(token_length).Bytes(tokens, total));
  return NO_ERROR;
}

// AI of a reference to the range of series n for a role.
BrmResult ChartRecordWriter::ReferenceAi(uint8_t link, uint32_t n, uint16_t role) {
  xls_range_ref_t range{};
  cel_chart_get_series_range(&d_, &range, n, role);
  // The sheet reference is added to the workbook before the formula is written, since the
  // formula's links are taken from the workbook in FormulaAi. A range without a sheet skips this
  // step.
  if (range.first.sheet != nullptr) {
    BrmResult rc = xls_file_add_sheet_ref(wb_, range.first.sheet, range.second.sheet);
    if (rc != NO_ERROR) return rc;
  }
  xls_expr_t node{};
  BrmResult rc = expr_set_area_family(&node, &range);
  if (rc == NO_ERROR) rc = FormulaAi(link, &node, range.first.sheet);
  // The node is freed on the failure path as well, so rc is held until after the release.
  expr_free(&node);
  return rc;
}

BrmResult ChartRecordWriter::SeriesName(uint32_t n) {
  const uint16_t* name = d_.series_titles != nullptr && n < d_.series_count ? d_.series_titles[n] : nullptr;
  xls_cell_ref_t cell{};
  // An unlinked name becomes a text AI, and a null or empty one gets no SERIESTEXT. A linked name
  // becomes a reference to its cell, followed by the text itself so that the name is also stored
  // next to the formula.
  if (!cel_chart_series_name_linked(&d_, n, &cell)) {
    TextAi(0, kAiText, name);
    return NO_ERROR;
  }
  BrmResult rc = xls_file_add_sheet_ref(wb_, cell.sheet, cell.sheet);
  if (rc != NO_ERROR) return rc;
  xls_expr_t node{};
  expr_set_ref_family(&node, &cell);
  rc = FormulaAi(0, &node, cell.sheet);
  expr_free(&node);
  if (rc == NO_ERROR) SeriesText(name);
  return rc;
}

// The links go out in the order name (0), values (1), categories (2) and an empty text link (3).
// An error returns with the SERIES block still open, which is why Chart stops at once instead of
// going on to the next series.
BrmResult ChartRecordWriter::Series(uint32_t n) {
  const uint32_t points = Points();
  // Categories of text are data of type 3.
  const uint16_t x_type = (d_.data_flags & CHART_DESC_CATEGORIES) != 0 ? 3 : 1;
  Record(CH_SERIES, Body().U16(x_type).U16(1).U16(points).U16(points).U16(1).U16(0));
  Begin();
  BrmResult rc = SeriesName(n);
  if (rc == NO_ERROR) rc = SeriesLink(1, n);
  if (rc != NO_ERROR) return rc;
  if ((rc = SeriesLink(2, n)) != NO_ERROR) return rc;
  TextAi(3, kAiText, nullptr);
  Record(CH_DATAFORMAT, Body().U16(0xFFFF).U16(n).U16(n).U16(0));
  Begin();
  Record(CH_CHART3DBARSHAPE, Body().U16(0));
  // Ordinary charts give each series its own automatic formats. In a stock chart of kind 1 only
  // the close series has its own, no line plus the close marker; the other stock series write just
  // the bar shape here and take the group-wide format that StockDataFormat writes later.
  if (d_.stock == 0) {
    AutomaticLine();
    AutomaticArea();
    Record(CH_PIEFORMAT, Body().U16(0));
    Record(CH_SERFMT, Body().U16(0));
    SeriesMarker();
  } else if (d_.stock == 1 && n == kChartCloseSeries) {
    SeriesLine(false);
    CloseMarker();
  }
  End();
  Record(CH_SERTOCRT, Body().U16(0));
  End();
  return NO_ERROR;
}

void ChartRecordWriter::Text(const uint16_t* text, int link, bool font) {
  Record(CH_TEXT, Body().U8(2).U8(2).U16(1).U32(0).Zeros(16).U16(0x4081).U16(0).U16(0).U16(0));
  Begin();
  if (font) Record(CH_FONTX, Body().U16(0));
  TextAi(0, kAiText, text);
  // OBJECTLINK ties the text to its title or axis. It is left out for empty text and for
  // kLinkNone, whose negative value must not reach the unsigned field.
  if (text != nullptr && text[0] != 0 && link >= 0) Record(CH_OBJECTLINK, Body().U16(link).U16(0).U16(0));
  End();
}

void ChartRecordWriter::Axes() {
  Record(CH_AXESUSED, Body().U16(1));
  Record(CH_AXISPARENT, Body().U16(0).U32(286).U32(506).U32(3111).U32(3057));
  Begin();
  Axis(0);
  Axis(1);
  if (d_.x_title != nullptr && d_.x_title[0] != 0) Text(d_.x_title, kLinkCategoryAxis, true);
  if (d_.y_title != nullptr && d_.y_title[0] != 0) Text(d_.y_title, kLinkValueAxis, true);
  PlotArea();
}

void ChartRecordWriter::PlotArea() {
  Record(CH_PLOTAREA, Body());
  Record(CH_FRAME, Body().U16(0).U16(3));
  Begin();
  AutomaticLine();
  AutomaticArea();
  End();
}

void ChartRecordWriter::DefaultAxisLine() {
  Record(CH_AXISLINEFORMAT, Body().U16(0));
  AutomaticLine();
  AutomaticArea();
}

void ChartRecordWriter::Axis(uint16_t i) {
  Record(CH_AXIS, Body().U16(i).Zeros(16));
  Begin();
  // Only bar and line charts have a category scale on axis 0. Scatter charts therefore get a value
  // range on both axes, and pie charts get neither record.
  if ((Bar() || d_.type == CHART_FAMILY_LINE) && i == 0) {
    Record(CH_CATSERRANGE, Body().U16(1).U16(1).U16(1).U16(1));
    Record(CH_AXCEXT, Body().U16(0).U16(0).U16(1).U16(0).U16(1).U16(0).U16(0).U16(0).U16(0x00EF));
  } else if (d_.type != CHART_FAMILY_PIE) {
    Record(CH_VALUERANGE, Body().Zeros(40).U16(0x011F));
  }
  Record(CH_TICK, Body().U8(2).U8(0).U8(3).U8(1).U32(0).Zeros(16).U16(35).U16(0).U16(0));
  // The value axis shows major gridlines; each axis line format is followed by its line.
  if (i == 0) {
    DefaultAxisLine();
  } else {
    Record(CH_AXISLINEFORMAT, Body().U16(1));
    AutomaticLine();
  }
  End();
}

BrmResult ChartRecordWriter::SeriesLink(uint8_t link, uint32_t n) {
  // Link 1 always refers to the values. Any other number is handled as categories, which without a
  // shared line become an AI of type none, so the record is present either way.
  if (link == 1) return ReferenceAi(1, n, CHART_ROLE_Y);
  if (XLine()) return ReferenceAi(2, n, CHART_ROLE_X);
  TextAi(2, kAiNone, nullptr);
  return NO_ERROR;
}

void ChartRecordWriter::Chart3D() {
  Record(CH_CHART3D, Body().U16(20).U16(15).U16(30).U16(100).U16(100).U16(150).U16(Bar() ? 6 : 4));
}

void ChartRecordWriter::TypeRecord() {
  const bool stacked = (d_.flags & CHART_DESC_STACKED) != 0;
  const bool percent = (d_.flags & CHART_DESC_PERCENT) != 0;
  switch (d_.type) {
    case CHART_FAMILY_PIE: Record(CH_PIE, Body().U16(0).U16(0).U16(ThreeD() ? 1 : 0)); return;
    case CHART_FAMILY_BAR: {
      uint16_t options = 0;
      if (d_.flags & CHART_DESC_HORIZONTAL) options |= 1;
      if (stacked) options |= 2;
      if (percent) options |= 4;
      // Stacked bars use an overlap of -100, stored in two's complement as 0xFF9C, so that the
      // bars of one category line up. The option bits add up: a horizontal, stacked, percent chart
      // gives 1 + 2 + 4 = 7.
      Record(CH_BAR, Body().U16(stacked ? uint16_t(-100) : 0).U16(50).U16(options));
      return;
    }
    case CHART_FAMILY_SCATTER: Record(CH_SCATTER, Body().U16(100).U16(1).U16(0)); return;
    // Every remaining family is written as a line chart; stacked and percent together give 3.
    default: Record(CH_LINE, Body().U16((stacked ? 1 : 0) | (percent ? 2 : 0))); return;
  }
}

void ChartRecordWriter::SeriesLine(bool shown) {
  SeriesLineFormat(shown);
  AutomaticArea();
  Record(CH_PIEFORMAT, Body().U16(0));
}

void ChartRecordWriter::SeriesLineFormat(bool shown) {
  if (shown) {
    AutomaticLine();
  } else {
    Line(5, 0);
  }
}

void ChartRecordWriter::DropBars() {
  for (int k = 0; k < 2; ++k) {
    Record(CH_DROPBAR, Body().U16(150));
    Begin();
    Line(0, 1);
    AutomaticArea();
    End();
  }
}

void ChartRecordWriter::HighLowLines() {
  Record(CH_CHARTLINE, Body().U16(1));
  if (d_.stock == 2) {
    Line(0, 0);
  } else {
    AutomaticLine();
  }
}

// Runs inside the CHARTFORMAT block, after the legend. Kind 2 gets drop bars ahead of its high-low
// lines, any other non-zero kind only the lines, and both end with the group format.
void ChartRecordWriter::Stock() {
  if (d_.stock == 0) return;
  if (d_.stock == 2) DropBars();
  HighLowLines();
  StockDataFormat();
}

void ChartRecordWriter::StockDataFormat() {
  // kChartGroupFormat takes the place of a series number, so this one record covers the whole
  // group. A series that must differ, such as the close series of kind 1, writes its own
  // DATAFORMAT in Series.
  Record(CH_DATAFORMAT, Body().U16(0).U16(0).U16(kChartGroupFormat).U16(0));
  Begin();
  Record(CH_CHART3DBARSHAPE, Body().U16(0));
  Line(5, 0);
  AutomaticArea();
  Record(CH_PIEFORMAT, Body().U16(0));
  Marker(0, 77);
  End();
}

void ChartRecordWriter::CloseMarker() { Marker(6, 79); }
void ChartRecordWriter::SeriesMarker() { Marker(2, 79); }
void ChartRecordWriter::AutomaticMarker() {
  Record(CH_MARKERFORMAT, Body().U32(0).U32(0).U16(2).U16(1).U16(77).U16(77).U32(100));
}

// The cached value of point p of series n: a LABEL for a text cell, else a NUMBER (anything but a
// number cached as 0).
void ChartRecordWriter::CachedPoint(xls_sheet_t* sheet, int32_t row, int32_t column, uint32_t p, uint32_t n) {
  auto_value_t cell{};
  double number = 0;
  // A failed read or a missing cell is not an error: number stays 0 and a NUMBER is still written,
  // so every point has exactly one cached record.
  if (xls_get_cell_value(sheet, uint32_t(column), uint32_t(row), &cell) == NO_ERROR && cell.cell != nullptr) {
    const xls_value_t& v = cell.cell->value;
    // For a formula the last calculated result is used; nothing is recalculated here.
    const xls_basic_value_t& basic = v.kind == XLS_KIND_FORMULA ? v.formula.cached : v.constant;
    if (v.kind != XLS_KIND_RANGE && basic.type == XLS_VALUE_TEXT) {
      const uint32_t length = std::min<uint32_t>(ucs2_len(basic.text), kMaxTitle);
      Body body;
      body.U16(p).U16(n).U16(0).U16(length).U8(1);
      for (uint32_t k = 0; k < length; ++k) body.U16(basic.text[k]);
      Record(CH_LABEL, body);
      // The text belongs to the cell value, so it is released only after its characters have been
      // copied into the record.
      auto_value_release(&cell);
      return;
    }
    if (v.kind != XLS_KIND_RANGE && basic.type == XLS_VALUE_NUMBER) number = basic.number;
    if (v.kind != XLS_KIND_RANGE && basic.type == XLS_VALUE_INTEGER) number = basic.integer;
  }
  auto_value_release(&cell);
  Record(CH_NUMBER, Body().U16(p).U16(n).U16(0).F64(number));
}

// The cached values of one role for every series.
void ChartRecordWriter::Values(uint16_t role) {
  xls_sheet_t* sheet = d_.range.first.sheet;
  if (sheet == nullptr) return;
  for (uint32_t n = 0; n < d_.series_count; ++n) {
    xls_range_ref_t range{};
    cel_chart_get_series_range(&d_, &range, n, role);
    const bool columns = d_.direction == CHART_SERIES_IN_COLUMNS;
    // Taking the smaller end lets a range be given backwards: with series in columns and rows 5 to
    // 2, first is 2 and point 3 is read from row 5. The other coordinate stays fixed at the
    // range's first cell.
    const int32_t first = columns ? std::min(range.first.row, range.second.row)
                                  : std::min(range.first.column, range.second.column);
    for (uint32_t p = 0; p < Points(); ++p) {
      const int32_t row = columns ? first + int32_t(p) : range.first.row;
      const int32_t column = columns ? range.first.column : first + int32_t(p);
      CachedPoint(sheet, row, column, p, n);
    }
  }
}

BrmResult ChartRecordWriter::CachedValues() {
  current_wb_scope scope(wb_);
  Record(CH_SIINDEX, Body().U16(2));
  // Shared X values are written again for each series, because Values loops over all of them.
  // Without an X line, SIINDEX 2 is still written and has no values after it.
  if (XLine()) Values(CHART_ROLE_X);
  Record(CH_SIINDEX, Body().U16(1));
  Values(CHART_ROLE_Y);
  Record(CH_SIINDEX, Body().U16(3));
  return NO_ERROR;
}


BrmResult cel_xls_build_chart_records(xls_file* wb, const cel_xls_write_chart_data_t* description,
                                      std::vector<uint8_t>* out) {
  if (wb == nullptr || description == nullptr || out == nullptr) return generalErrNULLPointer;
  return ChartRecordWriter(wb, *description, out).Chart();
}

BrmResult xls_insert_chart(xls_file* wb, const cel_xls_write_chart_data_t* description, bool add_eof,
                           xls_shift_callback shift, void* context, uint32_t position) {
  if (wb == nullptr || description == nullptr) return generalErrNULLPointer;
  io_diff* diff = biff_stream_diff(wb->stream);
  if (diff == nullptr) return generalErrNotImplemented;
  // Each step skips one header and its body, so a record at 100 with a 16-byte body leads to 120.
  // A length above the limit means this is not a valid record chain, and the walk stops before
  // inserting anything.
  for (;;) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(wb->stream, position, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (length > kBiffMaxBody) return kDamaged;
    if (opcode == BIFF_EOF) break;
    position += kBiffHeaderSize + length;
  }
  // Building into a local vector keeps a half-written chart out of the stream when a series fails.
  std::vector<uint8_t> records;
  BrmResult rc = cel_xls_build_chart_records(wb, description, &records);
  if (rc != NO_ERROR) return rc;
  if (add_eof) records.insert(records.end(), {uint8_t(BIFF_EOF), 0, 0, 0});
  // The insertion gets a copy to work on, so position still names the old place of the EOF when
  // the shift is reported. If the callback fails, its error is returned with the records already
  // inserted.
  uint32_t cursor = position;
  if ((rc = insert_at_cursor(diff, records.data(), static_cast<unsigned>(records.size()), &cursor)) != NO_ERROR) {
    return rc;
  }
  return shift != nullptr ? shift(context, position, static_cast<int32_t>(records.size())) : NO_ERROR;
}
