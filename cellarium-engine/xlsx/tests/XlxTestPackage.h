// Small Office Open XML packages built in memory for tests: the standard parts of a one-sheet
// workbook, with parts added or replaced.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "package/zip/Unzip.h"
#include "package/zip/ZipWriter.h"
#include "testsupport/TestSupport.h"

namespace xlx_test {

using Parts = std::map<std::string, std::string>;

inline const char kContentTypes[] =
    "<Types><Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/sharedStrings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>";
inline const char kRels[] =
    "<Relationships><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/></Relationships>";

inline std::string Workbook(const std::string& inside) {
  return "<workbook xmlns:r=\"r\">" + inside + "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// XML text handed to a tokenizer: tokenizer.Initialize(StringSource::Read, &source).
struct StringSource {
  std::string data;
  size_t at = 0;
  static unsigned Read(void* context, unsigned maximum, char* buffer, unsigned* count) {
    auto* s = static_cast<StringSource*>(context);
    *count = static_cast<unsigned>(std::min<size_t>(maximum, s->data.size() - s->at));
    std::memcpy(buffer, s->data.data() + s->at, *count);
    s->at += *count;
    return 0;
  }
};

// A zip of exactly these entries, in name order.
inline std::vector<uint8_t> Zip(const Parts& parts) {
  BrmZip::zlib_memory_opaque_data_s memory{};
  BrmZip::zlib_filefunc_def_s table{};
  BrmZip::fill_memory_filefunc(&table, &memory);
  BrmZip::zipFile zip = BrmZip::zipOpen2("memory:", 0, nullptr, &table);
  for (const auto& [name, text] : parts) {
    BrmZip::zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1);
    BrmZip::zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
    BrmZip::zipCloseFileInZip(zip);
  }
  BrmZip::zipClose(zip, nullptr);
  std::vector<uint8_t> bytes(memory.data, memory.data + memory.size);
  std::free(memory.data);
  return bytes;
}

// A package of the standard parts, with the given parts added or replaced.
inline std::vector<uint8_t> Package(const Parts& changes) {
  Parts parts = {{"[Content_Types].xml", kContentTypes},
                 {"xl/workbook.xml", Workbook("")},
                 {"xl/_rels/workbook.xml.rels", kRels},
                 {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}};
  for (const auto& [name, text] : changes) parts[name] = text;
  return Zip(parts);
}

// The text of one entry of a package's bytes; empty when it is missing.
inline std::string EntryText(const std::vector<uint8_t>& zip, const char* name) {
  const std::string path = officina::test::MakeTempDir() + "/package.zip";
  officina::test::WriteFileBytes(path, zip);
  std::string text;
  BrmZip::unzFile u = BrmZip::unzOpen2(path.c_str(), nullptr);
  if (u != nullptr && BrmZip::unzLocateFile(u, name, 0) == BrmZip::kZipOk && BrmZip::unzOpenCurrentFile(u) == BrmZip::kZipOk) {
    char buffer[4096];
    int n = 0;
    while ((n = BrmZip::unzReadCurrentFile(u, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    BrmZip::unzCloseCurrentFile(u);
  }
  if (u != nullptr) BrmZip::unzClose(u);
  return text;
}

}  // namespace xlx_test
