// The document properties of a package, read through the workbook's dispatch as the properties
// dialog asks for them: packages made here, and every corpus package against python3-openpyxl.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetObjects.h"
#include "cellarium-engine/model/tests/DocPropsListing.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/tests/OpenedPackage.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"
#include "package/docprops/DocProps.h"
#include "package/xml/DXMLTokenizer.h"

namespace {

using namespace docprops_test;
using open_test::Document;

// The properties in the form openpyxl_properties.py prints them; a failing read gives its code
// first, then what it left.
std::string Listing(xls_file* wb) {
  // The value initialisation matters because a read may fail halfway and Values still prints the
  // whole structure: fields the reader never reached then show as empty text or 0 instead of
  // leftover memory.
  doc_props_t props{};
  const BrmResult rc = xls_get_summary_information(wb, &props);
  // The error line appears only when the read failed, so one string comparison checks the code and
  // the values together. With the part cut after the creator, the listing is the end-of-input code
  // followed by a set of values in which just the author is filled.
  return (rc != NO_ERROR ? "error " + Code(rc) + "\n" : "") + Values(props);
}

// The properties as the properties dialog shows them: what the reader gave, failed or not.
std::string Shown(xls_file* wb, BrmResult* rc) {
  // Unlike Listing, this keeps the code out of the text and hands it back through rc, so a package
  // whose date is refused can still be compared with openpyxl by the texts it gave.
  doc_props_t props{};
  *rc = xls_get_summary_information(wb, &props);
  return Values(props);
}

using Opened = xlx_test::OpenedPackage;

// Wraps the elements in a complete core part with the usual prefixes declared. Cases that need a
// truncated part, a default namespace or other prefixes write their XML out in full instead,
// because this always closes the root element.
std::string Core(const std::string& inside) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" +
         inside + "</cp:coreProperties>";
}

// Each case opens a package of its own and compares the whole listing. Opening has to succeed even
// where the core part is absent or cut short; the failure shows up only when the properties are
// asked for.
TEST(XlxDocumentProperties, TheCorePartGivesTheFiveValues) {
  struct Case {
    const char* what;
    bool has_core;
    // Put into the package only when has_core is true; for the case without a core part it stays
    // empty and is not used.
    std::string core;
    std::string expected;
  };
  // The arguments run title, author, description, creation date, modification date. An absent text
  // is expected as an empty string and an absent date as 0.
  const std::string nothing = Expected("", "", "", 0, 0);
  // Dates are seconds since 1970 in UTC: 2009-03-12T08:30:00Z is 14315 days and 30600 seconds, so
  // 14315 * 86400 + 30600 = 1236846600, and the next day is 86400 more. A refused date leaves its
  // own field at 0 and sets the error, but reading goes on: the title, creator and modification
  // date after a refused creation date still arrive. A part that ends early keeps what was
  // complete before the cut, so a title without its end tag counts as empty.
  const Case cases[] = {
      {"every value", true,
       Core("<dc:title>Quarterly budget</dc:title><dc:creator>Ann \xC3\x85sen</dc:creator>"
            "<dc:description>Figures of \xE2\x82\xAC</dc:description><cp:lastModifiedBy>Bo</cp:lastModifiedBy>"
            "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2009-03-12T08:30:00Z</dcterms:created>"
            "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2009-03-13T08:30:00Z</dcterms:modified>"),
       Expected("Quarterly budget", "Ann \xC3\x85sen", "Figures of \xE2\x82\xAC", 1236846600u, 1236933000u)},
      {"no core part", false, "", "error " + Code(xmlTokenizerEndOfInput) + "\n" + nothing},
      {"an empty core element", true, Core(""), nothing},
      {"an empty title element", true, Core("<dc:title/><dc:creator>Ann</dc:creator>"),
       Expected("", "Ann", "", 0, 0)},
      {"a date with fractional seconds", true,
       Core("<dc:creator>Ann</dc:creator><dcterms:modified>2009-03-12T08:30:00.5Z</dcterms:modified>"),
       "error 0xFFFFFFFF\n" + Expected("", "Ann", "", 0, 0)},
      {"a part ending inside the element", true, "<cp:coreProperties><dc:title>Cut",
       "error " + Code(xmlTokenizerEndOfInput) + "\n" + nothing},
      {"a part ending after the creator", true, "<cp:coreProperties><dc:creator>Ann</dc:creator><dc:title>Cut",
       "error " + Code(xmlTokenizerEndOfInput) + "\n" + Expected("", "Ann", "", 0, 0)},
      {"a refused creation date before the other values", true,
       Core("<dcterms:created>2009-03-12T08:30:00.25Z</dcterms:created><dc:title>T</dc:title>"
            "<dc:creator>Ann</dc:creator><dcterms:modified>2009-03-13T08:30:00Z</dcterms:modified>"),
       "error 0xFFFFFFFF\n" + Expected("T", "Ann", "", 0, 1236933000u)},
      {"a year beyond 2029", true,
       Core("<dcterms:created>2031-01-01T00:00:00Z</dcterms:created><dc:creator>Ann</dc:creator>"),
       "error 0xFFFFFFFF\n" + Expected("", "Ann", "", 0, 0)},
      {"the core element in the default namespace", true,
       "<coreProperties xmlns=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\">"
       "<title xmlns=\"http://purl.org/dc/elements/1.1/\">T</title>"
       "<creator xmlns=\"http://purl.org/dc/elements/1.1/\">Ann</creator>"
       "<created xmlns=\"http://purl.org/dc/terms/\">2009-03-12T08:30:00Z</created></coreProperties>",
       Expected("T", "Ann", "", 1236846600u, 0)},
      {"prefixes of the writer's own choosing", true,
       "<p:coreProperties xmlns:p=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:e=\"http://purl.org/dc/elements/1.1/\" xmlns:t=\"http://purl.org/dc/terms/\">"
       "<e:creator>Ann</e:creator><t:modified>2009-03-13T08:30:00Z</t:modified></p:coreProperties>",
       Expected("", "Ann", "", 0, 1236933000u)},
  };
  for (const Case& c : cases) {
    xlx_test::Parts parts;
    if (c.has_core) parts["docProps/core.xml"] = c.core;
    Opened opened(parts);
    ASSERT_EQ(opened.rc, NO_ERROR) << c.what;
    EXPECT_EQ(Listing(opened.wb), c.expected) << c.what;
  }
}

// The package's one tokenizer is lent to the properties reader: reading them between other parts'
// reads changes neither.
TEST(XlxDocumentProperties, ReadingThemLeavesTheWorkbookAsItWas) {
  // The sheet part is supplied along with the core part so that cell A1 has a known value, 42, to
  // look for once the properties have been read.
  Opened opened({{"docProps/core.xml", Core("<dc:title>T</dc:title>")},
                 {"xl/worksheets/sheet1.xml",
                  "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>42</v></c></row></sheetData></worksheet>"}});
  ASSERT_EQ(opened.rc, NO_ERROR);
  const std::string first = Listing(opened.wb);
  EXPECT_EQ(first, Expected("T", "", "", 0, 0));
  // A second read must give the same text, which it can do only if reading starts again from the
  // beginning of the core part and not from where the first read stopped.
  EXPECT_EQ(Listing(opened.wb), first);
  std::map<std::string, std::string> cells;
  // The cells are collected after both property reads. The map's key is built from zero-based
  // indexes, so A1 is " 0 0", and "N 42" is its number.
  open_test::AddCells(&cel_wb_sheet(opened.wb, 0)->cells, nullptr, &cells);
  EXPECT_EQ(cells[" 0 0"], "N 42");
}

// Files whose properties we read otherwise than openpyxl, with the reason; reported, not failed on.
// Only their dates may differ: the texts must agree.
const char kFractionalDates[] =
    "dates with fractions of a second, which the reader refuses: they show empty, the texts show";

// Keyed by bare file name, without the folder. A reason listed here reaches the comparison only if
// the texts of that package agree, as the test below decides.
const KnownDifferences kDifferences = {
    {"51444.xlsx", kFractionalDates},
    {"InlineStrings.xlsx", kFractionalDates},
    {"ShrinkToFit.xlsx", kFractionalDates},
    {"clone_sheet.xlsx", kFractionalDates},
    {"style-alternate-content.xlsx", kFractionalDates},
};

// The packages that once showed nothing, and whether they hold dates the reader takes.
const std::map<std::string, bool> kNamed = {
    {"51444.xlsx", false},   {"InlineStrings.xlsx", false}, {"ShrinkToFit.xlsx", false},
    {"clone_sheet.xlsx", false}, {"style-alternate-content.xlsx", false}, {"1_NoIden.xlsx", true},
    {"49273.xlsx", true},
};

// One Python run lists every package, and each block is then compared with what the reader gives.
// The seven packages in kNamed get a second, stricter check at the end, since a reported
// difference alone would not show that their creator is still read.
TEST(XlxDocumentProperties, CorpusAgreesWithOpenpyxl) {
  const std::vector<std::string> paths = officina::test::CorpusFiles({".xlsx", ".xlsm"});
  if (paths.empty()) GTEST_SKIP() << "corpus folder absent";
  std::string listing;
  ASSERT_EQ(officina::test::RunPython(
                officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/openpyxl_properties.py", paths, &listing),
            0);
  CorpusComparison comparison{"openpyxl"};
  std::map<std::string, doc_props_t> named;
  for (const std::string& path : paths) {
    const std::string theirs = xlx_test::Block(listing, path, "TADCMR");
    // rfind with position 0 is a starts-with test. A package whose block begins this way is left
    // out before it is loaded, so it never gets into the map of named packages either.
    if (theirs.rfind("R ", 0) == 0) continue;
    Document document;
    ASSERT_TRUE(document.Load(path)) << path;
    xls_file* wb = nullptr;
    // A package the engine does not open is passed over, not failed. If it is one of kNamed, the
    // loop at the end reports it as not read.
    if (xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr) != NO_ERROR) continue;
    BrmResult rc = NO_ERROR;
    const std::string ours = Shown(wb, &rc);
    // Shown keeps its structure to itself, so the named packages are read once more into the map;
    // operator[] creates the entry zeroed. The return code is ignored on purpose, as a refused
    // date gives an error while the author is still filled in.
    if (kNamed.count(BaseName(path)) != 0) xls_get_summary_information(wb, &named[BaseName(path)]);
    xls_open_release(&wb);
    // The known reason is passed on only when the texts are equal. If the title, author or
    // description differs, nullptr goes in instead, so an entry in kDifferences cannot excuse a
    // wrong text.
    comparison.Add(path, ours, theirs, rc, Texts(ours) == Texts(theirs) ? ReasonOf(kDifferences, path) : nullptr);
  }
  comparison.Report("xlsx corpus properties");
  // Packages whose dates the reader refuses, or whose core element has no prefix, still show their
  // creator; those without the prefix their dates too.
  for (const auto& [name, dated] : kNamed) {
    const auto found = named.find(name);
    // No entry means the package was absent from the corpus, was left out by its openpyxl block,
    // or did not open. Without this check those cases would pass unnoticed.
    if (found == named.end()) {
      ADD_FAILURE() << name << " was not read";
      continue;
    }
    EXPECT_NE(Bytes(found->second.author), "") << name;
    if (dated) EXPECT_NE(found->second.created, 0u) << name;
  }
}

}  // namespace
