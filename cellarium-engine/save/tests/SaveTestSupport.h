// Saving workbooks in the tests: a document in memory opened with xls_open, saved into targets in
// memory that live as long as the workbook, written to files for the oracles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/util/Ucs2.h"

namespace save_test {

// An open workbook over a document in memory, and the targets it was saved into.
struct Book {
  open_test::Document document;
  xls_file* wb = nullptr;
  std::vector<std::unique_ptr<officina::test::MemStream>> targets;

  ~Book() { xls_open_release(&wb); }

  BrmResult Open(const std::string& path, const char* password = nullptr) {
    if (!document.Load(path)) return vfileErrFileNotFound;
    return OpenLoaded(password);
  }
  BrmResult OpenBytes(const std::vector<uint8_t>& bytes, const char* password = nullptr) {
    document.file.bytes = bytes;
    document.pool.document = document.file.Io(false);
    return OpenLoaded(password);
  }
  BrmResult OpenLoaded(const char* password) {
    const std::vector<uint16_t> wide = open_test::Wide(password != nullptr ? password : "");
    return xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, password != nullptr ? wide.data() : nullptr);
  }
  // A new empty workbook.
  BrmResult Create() { return xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr); }

  // Saves into a new target in memory; its bytes are the saved file.
  BrmResult Save(bool switch_to_target, std::vector<uint8_t>* saved) {
    targets.push_back(std::make_unique<officina::test::MemStream>());
    brm_io io = targets.back()->Io(true);
    const BrmResult rc = xls_save_as(wb, &io, switch_to_target);
    if (saved != nullptr) *saved = targets.back()->bytes;
    return rc;
  }

  xls_sheet_t* Sheet(uint32_t index) { return index < wb->sheet_info.count ? wb->sheets[index] : nullptr; }

  BrmResult WriteNumber(uint32_t sheet, uint32_t column, uint32_t row, double number) {
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_value_double(&info.value, number);
    current_wb_scope scope(wb);
    return xls_write_cell(Sheet(sheet), column, row, &info, nullptr);
  }
  BrmResult WriteText(uint32_t sheet, uint32_t column, uint32_t row, const std::string& text) {
    xls_write_cell_info info{};
    info.flags = kWriteValue | kWriteEnteredAsText;
    xls_value_string(&info.value, ucs2_dup(open_test::Wide(text).data()));
    current_wb_scope scope(wb);
    const BrmResult rc = xls_write_cell(Sheet(sheet), column, row, &info, nullptr);
    xls_free_value(&info.value);
    return rc;
  }
};

// A file of the corpus's spreadsheet folder, and whether the corpus holds it.
inline std::string Corpus(const std::string& name) {
  return officina::test::CorpusDir() + "/spreadsheet/" + name;
}
inline bool HaveCorpus(const std::string& name) {
  std::vector<uint8_t> bytes;
  return officina::test::ReadFileBytes(Corpus(name), &bytes);
}

// The workbook another program wrote that edits start from (fixtures/make_fixtures.py): sheets Data
// and Other, formulas filled down C1:C8, merged ranges, comments (one in accented Latin-1 text) and
// defined names.
inline std::string Fixture(const std::string& name) {
  return officina::test::SourceDir() + "/cellarium-engine/save/tests/fixtures/" + name;
}
inline std::string OfficeEditsFixture() { return Fixture("office_edits.xls"); }

inline bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

}  // namespace save_test
