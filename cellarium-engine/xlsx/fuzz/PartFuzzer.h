// The part-reader fuzz targets: a small package in memory whose one named part is the fuzz input,
// opened through xls_open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "package/zip/ZipWriter.h"

namespace xlsx_fuzz {

// Builds a complete one-sheet .xlsx archive in memory for each run, with the fuzz input standing
// in for one part, and sends it through the ordinary open path. OpenWithPart walks a fixed table
// of name and text pairs, hands each to AddEntry for compression, then copies the closed archive
// into a stream that xls_open reads. Because the other parts stay well-formed and refer to one
// another, the input is met in the setting of a real workbook. No state passes from one run to the
// next.
struct Part {
  const char* name;
  const char* text;
};

// The parts are tied together by name and id, so an edit to one may need another: the workbook's
// rId1 leads through its relationships to sheet1.xml, whose own relationships lead to
// comments1.xml, and cell A1 (t="s", value 0) takes the first shared string, "a". C1 holds the
// shared formula for C1:C2, which C2 names only by si 0. Texts are measured with strlen, so none
// may hold a NUL.
const Part kParts[] = {
    {"[Content_Types].xml",
     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
     "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
     "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
     "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
     "<Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
     "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
     "</Types>"},
    {"xl/workbook.xml",
     "<workbook xmlns:r=\"r\"><bookViews><workbookView activeTab=\"0\"/></bookViews>"
     "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
     "<definedNames><definedName name=\"N\">S!$A$1</definedName></definedNames></workbook>"},
    {"xl/_rels/workbook.xml.rels",
     "<Relationships><Relationship Id=\"rId1\" "
     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
     "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
    {"xl/sharedStrings.xml", "<sst><si><t>a</t></si><si><r><t>b</t></r><r><t xml:space=\"preserve\"> c</t></r></si></sst>"},
    {"xl/styles.xml",
     "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts><fonts><font><b/><sz val=\"11\"/>"
     "<color theme=\"1\" tint=\"-0.5\"/></font></fonts><fills><fill><patternFill patternType=\"solid\"><fgColor "
     "rgb=\"FFFF0000\"/></patternFill></fill></fills><borders><border><left style=\"thin\"><color indexed=\"64\"/>"
     "</left></border></borders><cellXfs><xf numFmtId=\"164\" fontId=\"0\"><alignment horizontal=\"center\"/></xf>"
     "</cellXfs></styleSheet>"},
    {"xl/theme/theme1.xml",
     "<a:theme><a:themeElements><a:clrScheme><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
     "<a:lt1><a:srgbClr val=\"FFFFFF\"><a:lumMod val=\"50000\"/></a:srgbClr></a:lt1></a:clrScheme></a:themeElements></a:theme>"},
    {"xl/worksheets/sheet1.xml",
     "<worksheet><sheetViews><sheetView tabSelected=\"1\"><pane xSplit=\"1\" ySplit=\"1\" topLeftCell=\"B2\" "
     "state=\"frozen\"/><selection activeCell=\"B2\" sqref=\"B2\"/></sheetView></sheetViews><cols><col min=\"1\" "
     "max=\"2\" width=\"12\" customWidth=\"1\"/></cols><sheetData><row r=\"1\" ht=\"20\" customHeight=\"1\"><c r=\"A1\" "
     "t=\"s\"><v>0</v></c><c r=\"B1\"><f>A1&amp;\"x\"\"y\"</f><v>1</v></c><c r=\"C1\"><f t=\"shared\" ref=\"C1:C2\" "
     "si=\"0\">B1*2</f><v>2</v></c></row><row r=\"2\"><c r=\"C2\"><f t=\"shared\" si=\"0\"/><v>4</v></c><c r=\"D2\" "
     "t=\"inlineStr\"><is><t>i</t></is></c></row></sheetData><mergeCells><mergeCell ref=\"A3:B4\"/></mergeCells>"
     "</worksheet>"},
    {"xl/worksheets/_rels/sheet1.xml.rels",
     "<Relationships><Relationship Id=\"rId1\" "
     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
     "Target=\"../comments1.xml\"/></Relationships>"},
    {"xl/comments1.xml",
     "<comments><authors><author>a</author></authors><commentList><comment ref=\"A1\" authorId=\"0\"><text>"
     "<r><t>one</t></r><r><t xml:space=\"preserve\"> two</t></r></text></comment><comment ref=\"C2\"><text><t>x"
     "</t></text></comment></commentList></comments>"},
};

// Deflates one entry (method 8) at level 1, the fastest. An entry that cannot be started is left
// out without a report, and the archive goes on without it. The cast to unsigned loses nothing for
// sizes that OpenWithPart lets through.
inline void AddEntry(BrmZip::zipFile zip, const char* name, const void* data, size_t size) {
  if (BrmZip::zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1) != 0) return;
  BrmZip::zipWriteInFileInZip(zip, data, static_cast<unsigned>(size));
  BrmZip::zipCloseFileInZip(zip);
}

// Builds the package with `part` replaced by the input and opens it.
inline int OpenWithPart(const char* part, const uint8_t* data, size_t size) {
  // An input of exactly 1 MiB (1,048,576 bytes) still runs; one byte more is passed over, which
  // bounds the time and memory of a run.
  if (size > (1u << 20)) return 0;
  BrmZip::zlib_memory_opaque_data_s memory{};
  BrmZip::zlib_filefunc_def_s table{};
  BrmZip::fill_memory_filefunc(&table, &memory);
  BrmZip::zipFile zip = BrmZip::zipOpen2("memory:", 0, nullptr, &table);
  if (zip == nullptr) return 0;
  for (const Part& p : kParts) {
    // Names must match exactly, as in "xl/styles.xml" without a leading slash. A name that is not
    // in the table replaces nothing, and the input would go unused.
    if (std::strcmp(p.name, part) == 0) {
      AddEntry(zip, p.name, data, size);
    } else {
      AddEntry(zip, p.name, p.text, std::strlen(p.text));
    }
  }
  // Closing writes the zip's central directory, so the bytes may be copied only after it.
  BrmZip::zipClose(zip, nullptr);
  // The stream gets its own copy, which lets the writer's buffer be freed before the open. It is
  // declared ahead of the pool that reads from it and outlives the workbook.
  officina::test::MemStream bytes{std::vector<uint8_t>(memory.data, memory.data + memory.size)};
  std::free(memory.data);
  static const uint16_t kHere[] = {'.', 0};
  xls_pool pool{};
  pool.document = bytes.Io(false);
  pool.working_directory = kHere;
  pool.name_temp_file = cel_os_name_temp_file;
  cel_os_get_mem(&pool.mem);
  xls_file* wb = nullptr;
  // A refusal is an ordinary outcome for a malformed part, so the code is not reported; a run
  // fails only by crashing or by a sanitizer's report.
  if (xls_open(&pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr) == NO_ERROR) xls_open_release(&wb);
  return 0;
}

}  // namespace xlsx_fuzz
