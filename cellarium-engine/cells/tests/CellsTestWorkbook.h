// A workbook model over a workbook stream for the cell tests: the stream sits on an edit overlay as
// in an open workbook, and the fonts, formats, XFs and sheet positions are read from its records by
// a small reader of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/biff/tests/BiffTestWorkbook.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/util/XlsArrayInfo.h"

namespace officina::test {

inline uint16_t* ReadWideText(const Bytes& b, size_t at, uint32_t count, bool sixteen_bit) {
  auto* text = static_cast<uint16_t*>(std::malloc((count + 1) * sizeof(uint16_t)));
  for (uint32_t i = 0; i < count; ++i) text[i] = sixteen_bit ? GetU16(b, at + 2 * i) : b.at(at + i);
  text[count] = 0;
  return text;
}

// A colour as the 0xRRGGBB word the oracles print.
inline uint32_t RgbWord(const DRGBValue& c) { return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue; }

// The independent reader's view of a workbook file (cells_oracle.py).
inline std::string CellsOracle(const std::string& command, const std::string& path) {
  std::string out;
  const int status =
      RunPython(SourceDir() + "/cellarium-engine/cells/tests/cells_oracle.py", {command, path}, &out);
  return status == 0 ? out : "oracle failed: " + out;
}

class CellsWorkbook {
 public:
  explicit CellsWorkbook(const Bytes& bytes) : stream_(new OverlayStream(bytes)) { Load(); }
  CellsWorkbook(const Bytes& bytes, bool) : stream_(new OverlayStream(bytes)) {
    pool_ = TestPool();
    wb_ = xls_file_create(&pool_);
    if (wb_ == nullptr) return;
    wb_->stream = &stream_->io;
    if (xls_read_globals(wb_) != NO_ERROR || xls_read_sheets(wb_) != NO_ERROR) {
      Destroy();
      return;
    }
    // As the opener does: every worksheet gets a checked (or rebuilt) INDEX.
    for (uint32_t k = 0; k < wb_->sheet_info.count; ++k) {
      xls_sheet_t* sheet = wb_->sheets[k];
      if (sheet->type != 0) continue;
      uint32_t index = sheet->index_offset;
      if (xls_verify_INDEX(&wb_->pool, wb_->stream, wb_->record1, wb_->record2, sheet->bof_offset, &index,
                           xls_shift_stream_positions, wb_) != NO_ERROR) {
        Destroy();
        return;
      }
      sheet->index_offset = index;
    }
  }
  // A new empty workbook written by the engine.
  static std::unique_ptr<CellsWorkbook> Empty() {
    OverlayStream blank(Bytes{});
    xls_pool pool = TestPool();
    uint8_t buffer[kBiffRecordBufferSize];
    EXPECT_EQ(NO_ERROR, xls_create_empty_workbook(&pool, nullptr, buffer, &blank.io));
    return std::unique_ptr<CellsWorkbook>(new CellsWorkbook(blank.All()));
  }
  // The workbook stream read by the engine's own workbook reader; null when it refuses the stream.
  static std::unique_ptr<CellsWorkbook> Read(const Bytes& bytes) {
    std::unique_ptr<CellsWorkbook> book(new CellsWorkbook(bytes, true));
    return book->wb_ != nullptr ? std::move(book) : nullptr;
  }
  ~CellsWorkbook() { Destroy(); }
  CellsWorkbook(const CellsWorkbook&) = delete;
  CellsWorkbook& operator=(const CellsWorkbook&) = delete;

  xls_file* wb() { return wb_; }
  xls_sheet_t* sheet(uint32_t k) { return wb_->sheets[k]; }
  brm_io* io() { return &stream_->io; }
  Bytes All() { return stream_->All(); }
  bool Save(const std::string& path) { return SaveWorkbookFile(All(), path); }

 private:
  // The stream is the test's own: the workbook lets go of it before it is destroyed, which would
  // otherwise take it for a stream stack of its own.
  void Destroy() {
    if (wb_ != nullptr && wb_->stream == &stream_->io) wb_->stream = nullptr;
    xls_file_destroy(&wb_);
  }

  void Load() {
    pool_ = TestPool();
    wb_ = xls_file_create(&pool_);
    ASSERT_NE(wb_, nullptr);
    wb_->stream = &stream_->io;
    const Bytes b = All();
    uint32_t at = 0;
    for (; at + 4 <= b.size(); at += 4 + GetU16(b, at + 2)) {
      const uint16_t op = GetU16(b, at);
      const size_t body = at + 4;
      if (op == BIFF_FONT) AddFont(b, body);
      if (op == BIFF_FORMAT) AddFormat(b, body);
      if (op == BIFF_XF) AddXf(b, body);
      if (op == BIFF_WINDOW1) wb_->window1_offset = at;
      if (op == BIFF_SST) wb_->sst_offset = at;
      if (op == BIFF_BOUNDSHEET) AddSheet(b, at);
      if (op == BIFF_EOF) break;
    }
    for (uint32_t k = 0; k < wb_->sheet_info.count; ++k) LoadSheet(b, wb_->sheets[k]);
  }

  void AddFont(const Bytes& b, size_t body) {
    xls_font_t font{};
    font.height = GetU16(b, body);
    font.options = GetU16(b, body + 2);
    font.colour = GetU16(b, body + 4);
    font.weight = GetU16(b, body + 6);
    font.escapement = GetU16(b, body + 8);
    font.underline = b.at(body + 10);
    font.family = b.at(body + 11);
    font.charset = b.at(body + 12);
    font.name = ReadWideText(b, body + 16, b.at(body + 14), (b.at(body + 15) & 1) != 0);
    ASSERT_EQ(NO_ERROR, xls_array_push(&wb_->font_info, reinterpret_cast<void**>(&wb_->fonts), &font));
  }

  void AddFormat(const Bytes& b, size_t body) {
    xls_number_format_t format{GetU16(b, body), ReadWideText(b, body + 5, GetU16(b, body + 2), b.at(body + 4) & 1)};
    ASSERT_EQ(NO_ERROR, xls_array_push(&wb_->format_info, reinterpret_cast<void**>(&wb_->formats), &format));
  }

  void AddXf(const Bytes& b, size_t body) {
    biff_xf xf{};
    xf.font = GetU16(b, body);
    xf.format = GetU16(b, body + 2);
    xf.type_protection = GetU16(b, body + 4);
    xf.alignment = b.at(body + 6);
    xf.rotation = b.at(body + 7);
    xf.indent = b.at(body + 8);
    xf.used = b.at(body + 9);
    xf.borders = GetU32(b, body + 10);
    xf.border_colours = GetU32(b, body + 14);
    xf.fill_colours = GetU16(b, body + 18);
    ASSERT_EQ(NO_ERROR, xls_array_push(&wb_->xf_info, reinterpret_cast<void**>(&wb_->xfs), &xf));
  }

  void AddSheet(const Bytes& b, uint32_t at) {
    xls_sheet_t* sheet = nullptr;
    ASSERT_EQ(NO_ERROR, xls_file_add_sheet(wb_, &sheet));
    sheet->boundsheet_offset = at;
    sheet->bof_offset = GetU32(b, at + 4);
    sheet->visibility = b.at(at + 8);
    sheet->type = b.at(at + 9);
    sheet->name = ReadWideText(b, at + 12, b.at(at + 10), b.at(at + 11) & 1);
  }

  void LoadSheet(const Bytes& b, xls_sheet_t* sheet) {
    uint32_t at = sheet->bof_offset;
    for (at += 4 + GetU16(b, at + 2); at + 4 <= b.size(); at += 4 + GetU16(b, at + 2)) {
      const uint16_t op = GetU16(b, at);
      if (op == BIFF_INDEX) sheet->index_offset = at;
      if (op == BIFF_WINDOW2) sheet->window2_offset = at;
      if (op == BIFF_EOF) break;
    }
  }

  std::unique_ptr<OverlayStream> stream_;
  xls_pool pool_{};
  xls_file* wb_ = nullptr;
};

}  // namespace officina::test
