// The parts a save rewrites from the old ones (worksheet, workbook, styles, shared strings), as
// tables of small packages edited through the engine interface: elements the old part lacked go
// where the schema's sequence puts them, what the engine does not know stays as it was read, and
// old shared strings keep their indexes and runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/XlxOpen.h"
#include "cellarium-engine/xlsx/XlxPackageWriter.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"
#include "package/xml/DXMLTokenizer.h"

namespace {

using officina::test::U16;
using officina::test::Wide;

// Builds small packages in memory, opens them with the engine, edits and saves them in place, and
// compares the text of the saved parts with what the edits should have done to them. The table
// tests hand rows of PartCase to SaveAll, which returns saved paths and part texts, and then to
// Check, which pairs cases, files and parts by index, so all three must stay the same length. The
// tests on equal hashes and old indexes drive the engine directly and also ask a Python reader.
// The last one calls the package writer itself and measures allocations through two global atomics
// set by a hook.
const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Ends in a dot because ContentTypes appends the rest of each type, such as "styles+xml".
const char kType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

// The schema's sequences of the roots' children, written out here rather than taken from the
// writer, so that the test and the writer can not share a mistake.
const std::vector<std::string> kWorksheetSequence = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr", "sheetProtection",
    "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions", "pageMargins",
    "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors",
    "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "picture", "oleObjects", "controls",
    "webPublishItems", "tableParts", "extLst"};
const std::vector<std::string> kWorkbookSequence = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets", "functionGroups",
    "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr",
    "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};
// Check reaches these lists through a pointer kept in each case, so they must outlive the tables,
// as objects at namespace scope do.
const std::vector<std::string> kStylesSequence = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs",
                                                  "cellStyles", "dxfs", "tableStyles", "colors", "extLst"};

// Names of the root's child elements, in order.
std::vector<std::string> Children(const std::string& xml) {
  // The tokenizer pulls its text from this object through the Read callback, so it has to stay
  // alive for the whole loop.
  xlx_test::StringSource source{xml};
  DXMLTokenizer tokenizer;
  tokenizer.Initialize(xlx_test::StringSource::Read, &source);
  DXMLTokenizerItem item{};
  std::vector<std::string> names;
  int depth = 0;
  // Any nonzero result ends the loop, an error as well as the end of the text; a part that breaks
  // off gives a shorter list, which then differs from the expected children.
  while (tokenizer.ParseItem(&item) == 0) {
    // An empty element counts as a child but must not change the depth, since no end tag follows
    // it. For <a><b/><c><d/></c></a> the root raises the depth to 1, b and c are recorded there, d
    // is passed over at depth 2, and the result is b, c.
    const bool start = item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag;
    // The name is recorded with its prefix, which is why the tables expect "z:note" and not
    // "note".
    if (start && depth == 1) names.emplace_back(item.text);
    if (item.type == xmlItemStartTag) ++depth;
    if (item.type == xmlItemEndTag) --depth;
  }
  return names;
}

// The children the sequence knows must come in its order; foreign ones may stand anywhere.
std::string OutOfOrder(const std::vector<std::string>& children, const std::vector<std::string>& sequence) {
  // Holds the sequence position of the last known child. For sheetData, hyperlinks, mergeCells the
  // positions are 5, 18 and 14, so the third is refused as "mergeCells after hyperlinks"; an empty
  // string means the order holds.
  size_t last = 0;
  std::string previous = "(start)";
  for (const std::string& name : children) {
    size_t at = 0;
    while (at < sequence.size() && sequence[at] != name) ++at;
    // A foreign name leaves both last and previous alone, so the next known child is still
    // measured against the known one before it.
    if (at == sequence.size()) continue;
    // Equal positions pass, because some elements repeat, as si does in the shared strings.
    if (at < last) return name + " after " + previous;
    last = at;
    previous = name;
  }
  return "";
}

// The sheet numbers start at 1 to match the part names sheet1.xml and sheet2.xml in Book. The
// workbook, styles and shared strings get their overrides whatever the count.
std::string ContentTypes(int sheets) {
  std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships"
                      "+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                      std::string(kType) + "sheet.main+xml\"/><Override PartName=\"/xl/styles.xml\" ContentType=\"" +
                      kType + "styles+xml\"/><Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + kType +
                      "sharedStrings+xml\"/>";
  for (int k = 1; k <= sheets; ++k) {
    types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(k) + ".xml\" ContentType=\"" + kType +
             "worksheet+xml\"/>";
  }
  return types + "</Types>";
}

// Has no numFmts list, so a custom number format forces the save to create one. The styles test
// splices text in at the first '>' and before "</styleSheet>", so the root's start tag must stay
// the first tag here, with no XML declaration before it.
const char kStyles[] =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts count=\"1\"><font><sz "
    "val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/>"
    "</fill><fill><patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/>"
    "<top/><bottom/><diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
    "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
    "borderId=\"0\" xfId=\"0\"/></cellXfs></styleSheet>";

// The ids rId1, rId2 and so on must match the worksheet relationships that Book writes, and the
// names S1 and S2 are what the hyperlink to S2!B2 refers to.
std::string SheetList(int sheets) {
  std::string list = "<sheets>";
  for (int k = 1; k <= sheets; ++k) {
    list += "<sheet name=\"S" + std::to_string(k) + "\" sheetId=\"" + std::to_string(k) + "\" r:id=\"rId" +
            std::to_string(k) + "\"/>";
  }
  return list + "</sheets>";
}

// root_extra is pasted straight after the last namespace attribute, so it must begin with a space.
// Book supplies relationships and content types for two sheets; another count here needs those
// parts changed too.
std::string WorkbookPart(const std::string& before_sheets, const std::string& after_sheets, int sheets = 2,
                         const std::string& root_extra = "") {
  return std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\"" + root_extra + ">" + before_sheets +
         SheetList(sheets) + after_sheets + "</workbook>";
}

// Takes the children as ready-made text in the order given, so a case decides itself where foreign
// elements stand; root_extra again needs its leading space.
std::string WorksheetPart(const std::string& inside, const std::string& root_extra = "") {
  return std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\"" + root_extra + ">" + inside +
         "</worksheet>";
}

const char kSheetData[] = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";

// A two-sheet package with namespaces; changes replace or add parts.
xlx_test::Parts Book(const xlx_test::Parts& changes) {
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // The sheets take rId1 and rId2 and the next ids are fixed at rId3 and rId4 below, so a third
  // sheet in this loop would clash with the styles relationship.
  for (int k = 1; k <= 2; ++k) {
    rels += "<Relationship Id=\"rId" + std::to_string(k) + "\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet" +
            std::to_string(k) + ".xml\"/>";
  }
  // The first literal is made a std::string because two character arrays can not be joined with +.
  rels += std::string("<Relationship Id=\"rId3\" Type=\"") + kRel + "/styles\" Target=\"styles.xml\"/>" +
          "<Relationship Id=\"rId4\" Type=\"" + kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
  // The default parts are a workbook with an empty view, the minimal styles, a shared-strings list
  // without entries and two sheets with the number 1 in A1. The empty list matters to the hash
  // test, whose new texts therefore start at index 0.
  xlx_test::Parts parts = {
      {"[Content_Types].xml", ContentTypes(2)},
      {"_rels/.rels", std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                  "relationships\"><Relationship Id=\"rId1\" Type=\"") +
                          kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", WorkbookPart("<bookViews><workbookView/></bookViews>", "")},
      {"xl/_rels/workbook.xml.rels", rels},
      {"xl/styles.xml", kStyles},
      {"xl/sharedStrings.xml", std::string("<sst xmlns=\"") + kMain + "\" count=\"0\" uniqueCount=\"0\"/>"},
      {"xl/worksheets/sheet1.xml", WorksheetPart(kSheetData)},
      {"xl/worksheets/sheet2.xml", WorksheetPart(kSheetData)},
  };
  // A name already present is replaced whole and a new name is added. A new .xml part falls under
  // the default type application/xml unless the change also replaces [Content_Types].xml.
  for (const auto& [name, text] : changes) parts[name] = text;
  return parts;
}

// An edit made as the program makes it, or straight in the model where the program has no command.
using Edit = std::function<void(cel_file*)>;

// The lambda captures copies, since it runs in SaveAll long after the arguments are gone. A failed
// ASSERT inside it leaves just the lambda: the case is marked failed, but the remaining edits and
// the save still run.
Edit Type(int32_t sheet, int32_t column, int32_t row, const std::string& text) {
  return [=](cel_file* file) { ASSERT_EQ(0u, xlx_test::Enter(file, sheet, column, row, text)); };
}

// Columns and rows count from 0 and both corners are included, so Merge(0, 0, 1, 1) becomes the
// reference A1:B2 in the saved part.
Edit Merge(int32_t first_column, int32_t first_row, int32_t last_column, int32_t last_row) {
  return [=](cel_file* file) {
    current_wb_scope current(file->workbook);
    // The rectangle lists rows before columns, the reverse of this function's parameters.
    const cell_rect_t rect{first_row, first_column, last_row, last_column};
    xls_array* merged = &cel_wb_sheet(file->workbook, 0)->merged;
    // Inserting at the current count appends, so ranges read from the old part keep their places.
    ASSERT_EQ(xls_array_insert(merged, merged->count, &rect), NO_ERROR);
  };
}

// Sets just the protection flag of the first sheet and leaves any password or options alone, which
// lets the cases check that those survive the change.
Edit Protect(uint8_t on) {
  return [=](cel_file* file) { cel_wb_sheet(file->workbook, 0)->protect = on; };
}

// One row of a table test. It is filled as an aggregate, so the order of the fields is the order
// in which the tables write their values.
struct PartCase {
  const char* name;
  // Laid over the defaults of Book, so a case names just the parts it changes.
  xlx_test::Parts parts;
  // Run in this order on the open file, between the open and the save.
  std::vector<Edit> edits;
  const char* part;                       // the part looked at
  std::vector<std::string> children;      // its root's children afterwards
  std::vector<std::string> kept;          // texts it must hold, as the old part had them or as written
  // Must not be null: Check dereferences it without a test.
  const std::vector<std::string>* sequence;
};

// The file handle, the signature and the docs directory come from SavedBook. The same handle is
// opened and closed again for each case.
class PartWriters : public xlx_test::SavedBook {
 protected:
  // Saves each case's package after its edits; returns the saved files.
  std::vector<std::string> SaveAll(const std::vector<PartCase>& cases, std::vector<std::string>* parts);
};

// Writes each case's package, opens it, applies the edits, saves over the same path and reads the
// wanted part back from disk. The result therefore shows what reached the file, not what the model
// holds.
std::vector<std::string> PartWriters::SaveAll(const std::vector<PartCase>& cases, std::vector<std::string>* parts) {
  std::vector<std::string> files;
  for (const PartCase& c : cases) {
    // The number is taken before the path is added to the list, so the first case is case0.xlsx
    // and each case gets a file of its own.
    const std::string path = docs + "/case" + std::to_string(files.size()) + ".xlsx";
    files.push_back(path);
    // The empty text is added before anything can fail. A case that does not open then still has
    // its slot, parts[k] in Check stays valid, and the empty part shows up as missing children.
    parts->emplace_back();
    // The checks here are EXPECT because ASSERT contains a plain return, which a function
    // returning a value can not use.
    EXPECT_TRUE(officina::test::WriteFileBytes(path, xlx_test::Package(Book(c.parts)))) << c.name;
    // Cleared so that no case starts with values left by the one before; the open and the save are
    // both given this array.
    signature[0] = signature[1] = 0;
    const cel_result opened = cel_open_file(file, U16(Wide(path)), nullptr, signature);
    EXPECT_EQ(opened, 0u) << c.name;
    if (opened != 0) continue;
    for (const Edit& edit : c.edits) edit(file);
    EXPECT_EQ(cel_save_file(file, signature), 0u) << c.name;
    cel_close_file(file);
    std::vector<uint8_t> saved;
    EXPECT_TRUE(officina::test::ReadFileBytes(path, &saved));
    // Fills the slot added at the top of the loop for this case.
    parts->back() = xlx_test::EntryText(saved, c.part);
  }
  return files;
}

// The fault lines saved_package_check.py printed for one saved file.
std::string Faults(const std::string& output, const std::string& file) {
  // The script prints "P " and the path on one line and the faults of that file below it, up to
  // the next such line.
  const size_t at = output.find("P " + file + "\n");
  if (at == std::string::npos) return "(file missing)";
  // The 3 covers "P " before the path and the newline after it.
  const size_t from = at + file.size() + 3;
  // The search starts one character back, on the newline that ends the header, so a file without
  // faults is recognised. With "P a\nP b\n" and file a, from is 4, next is 3, and the length 3 + 1
  // - 4 = 0 gives the empty string Check expects.
  const size_t next = output.find("\nP ", from - 1);
  return output.substr(from, next == std::string::npos ? std::string::npos : next + 1 - from);
}

// Each part is judged three ways: its exact children and their order, the texts it must hold, and
// the script's verdict on the whole package.
void Check(const std::vector<PartCase>& cases, const std::vector<std::string>& files,
           const std::vector<std::string>& parts) {
  std::vector<std::string> pairs;
  // The script takes its arguments in pairs, and all files go into one call, so Python starts once
  // per table and not once per case.
  for (const std::string& f : files) {
    pairs.push_back("-");
    pairs.push_back(f);
  }
  std::string checks;
  // A failure here returns from Check before any part is compared.
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("saved_package_check.py"), pairs, &checks), 0);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    const std::string& part = parts[k];
    EXPECT_EQ(Children(part), cases[k].children) << part;
    // Looks like a repeat of the line above but guards the table itself: an expected list written
    // in the wrong order would match a wrong save, and the schema's sequence catches that.
    EXPECT_EQ(OutOfOrder(Children(part), *cases[k].sequence), "") << part;
    // A plain text search, so attribute order and spacing count. That is how "as it was read" is
    // tested, and it also proves neighbours where a text spans two elements.
    for (const std::string& text : cases[k].kept) EXPECT_NE(part.find(text), std::string::npos) << text << "\n" << part;
    EXPECT_EQ(Faults(checks, files[k]), "") << "well-formed, with every entry typed";
  }
}

TEST_F(PartWriters, WorksheetElementsGoWhereTheSequencePutsThem) {
  const std::string hyperlinks = "<hyperlinks><hyperlink ref=\"A1\" location=\"S2!B2\" display=\"to S2\"/></hyperlinks>";
  const std::string foreign = "<z:note z:a=\"1\">kept <z:b/> as read</z:note>";
  const std::string margins = "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                              "footer=\"0.3\"/>";
  const std::string sheet_pr = "<sheetPr codeName=\"First\" z:x=\"y\"><tabColor rgb=\"FF00FF00\"/></sheetPr>";
  const std::string options = "<sheetProtection algorithmName=\"SHA-512\" hashValue=\"aGFzaA==\" "
                              "saltValue=\"c2FsdA==\" spinCount=\"100000\" sheet=\"1\" objects=\"1\" scenarios=\"1\" "
                              "formatCells=\"0\"/>";
  // Binds the prefix z, so each case with a z: name in its sheet must pass this to the root. The
  // leading space is needed because it is pasted after another attribute.
  const std::string zns = " xmlns:z=\"urn:officina:test\" z:flag=\"kept\"";
  const auto sheet = [](const std::string& inside, const std::string& extra = "") {
    return xlx_test::Parts{{"xl/worksheets/sheet1.xml", WorksheetPart(inside, extra)}};
  };
  // The expected children include dimension and sheetViews although none of the old parts has
  // them: the rewritten sheet gains both. In the first case mergeCells lands behind z:note,
  // directly before the first known element that must follow it. In the last case the expected
  // text equals options except for sheet="0".
  const std::vector<PartCase> cases = {
      {"merged cells inserted before the kept hyperlinks, foreign elements and attributes kept",
       sheet(sheet_pr + kSheetData + foreign + hyperlinks + margins + "<z:tail/>", zns),
       {Merge(0, 0, 1, 1), Type(0, 2, 2, "5")},
       "xl/worksheets/sheet1.xml",
       {"sheetPr", "dimension", "sheetViews", "sheetData", "z:note", "mergeCells", "hyperlinks", "pageMargins", "z:tail"},
       {sheet_pr, foreign, hyperlinks, margins, "z:flag=\"kept\"", "<mergeCells count=\"1\"><mergeCell ref=\"A1:B2\"/>"},
       &kWorksheetSequence},
      {"protection inserted between the cells and the kept merged cells",
       sheet(std::string(kSheetData) + "<mergeCells count=\"1\"><mergeCell ref=\"C1:D1\"/></mergeCells>" + margins),
       {Protect(1)},
       "xl/worksheets/sheet1.xml",
       {"dimension", "sheetViews", "sheetData", "sheetProtection", "mergeCells", "pageMargins"},
       {"</sheetData><sheetProtection sheet=\"1\"/><mergeCells count=\"1\"><mergeCell ref=\"C1:D1\"/></mergeCells>"},
       &kWorksheetSequence},
      {"protection options, salt and spin count kept when the sheet changes",
       sheet(std::string(kSheetData) + options + margins, zns), {Merge(3, 3, 4, 4)},
       "xl/worksheets/sheet1.xml",
       {"dimension", "sheetViews", "sheetData", "sheetProtection", "mergeCells", "pageMargins"},
       {options, "z:flag=\"kept\""},
       &kWorksheetSequence},
      {"protection lifted: only sheet changes, the password and options stay",
       sheet(std::string(kSheetData) + options + margins), {Protect(0)},
       "xl/worksheets/sheet1.xml",
       {"dimension", "sheetViews", "sheetData", "sheetProtection", "pageMargins"},
       {"<sheetProtection algorithmName=\"SHA-512\" hashValue=\"aGFzaA==\" saltValue=\"c2FsdA==\" spinCount=\"100000\" "
        "sheet=\"0\" objects=\"1\" scenarios=\"1\" formatCells=\"0\"/>"},
       &kWorksheetSequence},
  };
  std::vector<std::string> parts;
  const std::vector<std::string> files = SaveAll(cases, &parts);
  Check(cases, files, parts);
}

TEST_F(PartWriters, WorkbookViewsAndForeignElementsKept) {
  const std::string view = "<workbookView xWindow=\"120\" yWindow=\"40\" z:v=\"2\"><extLst><ext uri=\"{0A}\"><z:w "
                           "z:a=\"b\"/></ext></extLst></workbookView>";
  const std::string zns = " xmlns:z=\"urn:officina:test\" z:flag=\"kept\"";
  // Both cases look for this as one string, which shows that fileVersion and workbookPr stay
  // adjacent and unchanged, the foreign attribute included.
  const std::string head = "<fileVersion appName=\"xl\" lastEdited=\"7\"/><workbookPr z:x=\"1\" defaultThemeVersion=\"1\"/>";
  const std::string tail = "<calcPr calcId=\"191029\"/><z:end>t</z:end>";
  // Sheet indexes count from 0, so 1 is S2, and the save is expected to write it as activeTab="1".
  const Edit second_active = [](cel_file* file) { ASSERT_EQ(0u, cel_set_active_sheet(file, 1)); };
  // The old view in the first case has no activeTab; the save adds activeTab and firstSheet behind
  // the attributes it had and leaves its children alone. In the second case the view is created,
  // and the text ending in "<sheets>" proves that it stands directly before the sheet list.
  const std::vector<PartCase> cases = {
      {"a view with children copied whole, its active tab the model's",
       {{"xl/workbook.xml", WorkbookPart(head + "<bookViews>" + view + "</bookViews>", tail, 2, zns)}},
       {second_active, Type(1, 0, 1, "3")},
       "xl/workbook.xml",
       {"fileVersion", "workbookPr", "bookViews", "sheets", "calcPr", "z:end"},
       {head, tail, "z:flag=\"kept\"",
        "<bookViews><workbookView xWindow=\"120\" yWindow=\"40\" z:v=\"2\" activeTab=\"1\" firstSheet=\"0\"><extLst><ext uri=\"{0A}\">"
        "<z:w z:a=\"b\"/></ext></extLst></workbookView></bookViews>"},
       &kWorkbookSequence},
      {"views inserted before the sheets of a workbook that had none",
       {{"xl/workbook.xml", WorkbookPart(head, tail, 2, zns)}},
       {second_active, Type(1, 0, 1, "3")},
       "xl/workbook.xml",
       {"fileVersion", "workbookPr", "bookViews", "sheets", "calcPr", "z:end"},
       {head, tail, "<bookViews><workbookView activeTab=\"1\"/></bookViews><sheets>"},
       &kWorkbookSequence},
  };
  std::vector<std::string> parts;
  const std::vector<std::string> files = SaveAll(cases, &parts);
  Check(cases, files, parts);
}

// Formats a cell of the first sheet through the engine's commands: activate, select, fetch the
// format, change it, set it back. The select call names no sheet, so the right one has to be
// active first.
Edit Format(int32_t column, int32_t row, const std::u16string& number_format) {
  return [=](cel_file* file) {
    // The column comes first here, unlike in the rectangle used by Merge.
    const cel_cell_reference at{column, row};
    ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
    ASSERT_EQ(0u, cel_select_cell(file, &at));
    cel_cell_format* format = nullptr;
    ASSERT_EQ(0u, cel_get_cell_format(file, &format));
    // From here on the checks are EXPECT, not ASSERT, so that a failure still reaches the release
    // of the format at the end.
    EXPECT_EQ(0u, cel_cell_format_set_boolean_value(format, cel_attr_bold, 1));
    EXPECT_EQ(0u, cel_cell_format_set_string_value(format, cel_attr_number_format, U16(number_format),
                                                   static_cast<int32_t>(number_format.size())));
    EXPECT_EQ(0u, cel_set_cell_format(file, format));
    cel_release_cell_format(&format);
  };
}

TEST_F(PartWriters, StylesGainTheirListsInPlaceAndKeepTheRest) {
  const std::string rest = "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                           "<dxfs count=\"1\"><dxf><font><b/></font></dxf></dxfs><tableStyles count=\"0\" "
                           "defaultTableStyle=\"TableStyleMedium2\"/><z:mine z:a=\"1\"/><extLst><ext uri=\"{1B}\"><z:q/>"
                           "</ext></extLst>";
  std::string styles = kStyles;
  // The first '>' closes the root's start tag, so the namespace and the flag become attributes of
  // the root.
  styles.insert(styles.find('>'), " xmlns:z=\"urn:officina:test\" z:flag=\"kept\"");
  styles.insert(styles.find("</styleSheet>"), rest);
  // The number goes into B2 and the same cell is then made bold with a custom format. Bold needs
  // another font, so finding the Calibri record unchanged shows that the new font was added beside
  // it.
  const std::vector<PartCase> cases = {
      {"number formats inserted first, the old records and foreign elements kept",
       {{"xl/styles.xml", styles}},
       {Type(0, 1, 1, "2.5"), Format(1, 1, u"0.000")},
       "xl/styles.xml",
       {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles", "dxfs", "tableStyles",
        "z:mine", "extLst"},
       {rest, "z:flag=\"kept\"", "formatCode=\"0.000\"", "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>"},
       &kStylesSequence},
  };
  std::vector<std::string> parts;
  const std::vector<std::string> files = SaveAll(cases, &parts);
  Check(cases, files, parts);
}

const std::vector<std::string> kSharedStringsSequence = {"si", "extLst"};

TEST_F(PartWriters, SharedStringsKeepForeignContent) {
  // The foreign element sits inside the first string and the extension follows the last one, so
  // the save has to insert between the old strings and extLst and not simply append.
  const std::string sst = std::string("<sst xmlns=\"") + kMain + "\" xmlns:z=\"urn:officina:test\" z:flag=\"kept\" "
                          "count=\"2\" uniqueCount=\"2\"><si><t>a</t><z:x z:a=\"1\"/></si><si><t>b</t></si><extLst>"
                          "<ext uri=\"{2C}\"><z:y/></ext></extLst></sst>";
  // The cells use the strings by index, 0 for "a" and 1 for "b".
  const std::string cells = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                            "</row></sheetData>";
  // Entering "c" in C1 adds one use and one distinct text, so both counts go from 2 to 3. The long
  // expected text also fixes the order: the new si follows the old ones and precedes extLst.
  const std::vector<PartCase> cases = {
      {"an old string with foreign content, the list's extension and the root's attributes kept",
       {{"xl/sharedStrings.xml", sst}, {"xl/worksheets/sheet1.xml", WorksheetPart(cells)}},
       {Type(0, 2, 0, "c")},
       "xl/sharedStrings.xml",
       {"si", "si", "si", "extLst"},
       {"z:flag=\"kept\"", "<si><t>a</t><z:x z:a=\"1\"/></si><si><t>b</t></si><si><t>c</t></si><extLst><ext "
        "uri=\"{2C}\"><z:y/></ext></extLst>", "count=\"3\" uniqueCount=\"3\""},
       &kSharedStringsSequence},
  };
  std::vector<std::string> parts;
  const std::vector<std::string> files = SaveAll(cases, &parts);
  Check(cases, files, parts);
}

// Two texts of one ucs2_hash, found by a small search over three-letter words.
std::pair<std::string, std::string> CollidingTexts() {
  // Maps each hash to the first word that had it. The search covers at most 52 * 52 * 52 = 140608
  // words and stops at the first repeat.
  std::unordered_map<uint32_t, std::string> seen;
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (char a : letters) {
    for (char b : letters) {
      for (char c : letters) {
        const uint16_t text[] = {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)};
        const uint32_t hash = ucs2_hash(text, 3);
        const std::string word{a, b, c};
        // emplace does not replace an existing entry; when it adds nothing, the iterator points at
        // the earlier word of the same hash. The two words differ because the loops build each one
        // once.
        auto [it, added] = seen.emplace(hash, word);
        if (!added) return {it->second, word};
      }
    }
  }
  // Two empty strings mean that no pair was found; the caller has to test for this.
  return {};
}

// The texts of the si elements of a shared-strings part, each as written.
std::vector<std::string> Items(const std::string& sst) {
  std::vector<std::string> items;
  // Matches a bare <si> start tag, so items with attributes or a prefix would not be listed.
  for (size_t at = sst.find("<si>"); at != std::string::npos; at = sst.find("<si>", at + 1)) {
    const size_t end = sst.find("</si>", at);
    // The 5 is the length of "</si>". An item without an end tag is returned up to the end of the
    // text.
    items.push_back(sst.substr(at, end == std::string::npos ? std::string::npos : end + 5 - at));
  }
  return items;
}

TEST_F(PartWriters, TextsOfEqualHashStayApart) {
  const auto [first, second] = CollidingTexts();
  ASSERT_FALSE(first.empty());
  const std::u16string a(first.begin(), first.end());
  const std::u16string b(second.begin(), second.end());
  // Confirms the collision on the UTF-16 texts, so the test can not pass on two words whose hashes
  // differ.
  ASSERT_EQ(ucs2_hash(reinterpret_cast<const uint16_t*>(a.c_str()), 3),
            ucs2_hash(reinterpret_cast<const uint16_t*>(b.c_str()), 3));
  const std::string path = docs + "/hash.xlsx";
  // The unchanged book has an empty string list, so the indexes expected below start at 0.
  ASSERT_TRUE(officina::test::WriteFileBytes(path, xlx_test::Package(Book({}))));
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, signature));
  // Each text twice, on both sheets, so that the second meeting must find its own entry.
  for (int32_t sheet = 0; sheet < 2; ++sheet) {
    // Column 1 and column 2 of row 0 are B1 and C1.
    ASSERT_EQ(0u, xlx_test::Enter(file, sheet, 1, 0, first));
    ASSERT_EQ(0u, xlx_test::Enter(file, sheet, 2, 0, second));
  }
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  std::vector<uint8_t> saved;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &saved));
  // Four cells must give exactly two entries. Comparing hashes alone would merge the two texts
  // into one, and not finding an earlier entry again would write more than two.
  EXPECT_EQ(Items(xlx_test::EntryText(saved, "xl/sharedStrings.xml")),
            (std::vector<std::string>{"<si><t>" + first + "</t></si>", "<si><t>" + second + "</t></si>"}));
  for (const char* part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
    const std::string sheet = xlx_test::EntryText(saved, part);
    EXPECT_NE(sheet.find("<c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c>"), std::string::npos) << sheet;
  }
  std::string cells;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_cells.py"), {path}, &cells), 0);
  // The script prints row, column and the text as hex of UTF-16 with the low byte first, hence the
  // zero after each letter. The braces build the string from single characters, so the zeros do
  // not end it.
  EXPECT_NE(cells.find("C 0 1 T " + xlx_test::Hex(std::string{first[0], 0, first[1], 0, first[2], 0}) + "\n"),
            std::string::npos)
      << cells;
  EXPECT_NE(cells.find("C 0 2 T " + xlx_test::Hex(std::string{second[0], 0, second[1], 0, second[2], 0}) + "\n"),
            std::string::npos)
      << cells;
}

// groups.xlsx holds "kept" and a rich text of two runs: a save that appends texts leaves both where
// they were, runs and all, and the cells that use them point at the same indexes.
TEST_F(PartWriters, OldSharedStringsKeepTheirIndexesAndRuns) {
  std::string path;
  OpenCopy(xlx_test::Fixture("groups.xlsx"), "groups.xlsx", &path);
  // Read before the first save, because the saves below overwrite this path.
  std::vector<uint8_t> original;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &original));
  const std::vector<std::string> old_items = Items(xlx_test::EntryText(original, "xl/sharedStrings.xml"));
  ASSERT_EQ(old_items.size(), 2u);
  ASSERT_NE(old_items[1].find("<r><rPr><b/></rPr><t>rich</t></r>"), std::string::npos);
  // Column 6, row 0 of the first sheet is G1. The next two entries go to D4 of the second sheet
  // and G2 of the first.
  ASSERT_EQ(0u, xlx_test::Enter(file, 0, 6, 0, "first new"));
  ASSERT_EQ(0u, xlx_test::Enter(file, 1, 3, 3, "second new"));
  // This text is already in the list at index 0, so it must be reused and not appended.
  ASSERT_EQ(0u, xlx_test::Enter(file, 0, 6, 1, "kept"));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  // Saved again over itself: the appended texts are old ones now.
  ASSERT_EQ(0u, xlx_test::Enter(file, 1, 3, 4, "third new"));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  std::vector<uint8_t> saved;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &saved));
  const std::vector<std::string> items = Items(xlx_test::EntryText(saved, "xl/sharedStrings.xml"));
  // Two old strings and three new ones; the repeated "kept" adds none, and the second save must
  // not append the first save's texts again.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], old_items[0]);
  EXPECT_EQ(items[1], old_items[1]) << "the rich text's runs";
  EXPECT_EQ(items[2], "<si><t>first new</t></si>");
  EXPECT_EQ(items[3], "<si><t>second new</t></si>");
  EXPECT_EQ(items[4], "<si><t>third new</t></si>");
  const std::string first = xlx_test::EntryText(saved, "xl/worksheets/sheet1.xml");
  // "first new" is the first text after the two old ones, so G1 points at index 2, while G2 below
  // points back at 0.
  EXPECT_NE(first.find("<c r=\"G1\" t=\"s\"><v>2</v></c>"), std::string::npos) << first;
  EXPECT_NE(first.find("<c r=\"G2\" t=\"s\"><v>0</v></c>"), std::string::npos) << first;
  std::string cells;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_cells.py"), {path}, &cells), 0);
  const std::string other = xlx_test::EntryText(saved, "xl/worksheets/sheet2.xml");
  EXPECT_NE(other.find("<c r=\"A1\" t=\"s\"><v>1</v></c>"), std::string::npos) << other;
  // The length is given because the text holds zero bytes: nine characters of two bytes each make
  // 18.
  const std::string rich = xlx_test::Hex(std::string("r\0i\0c\0h\0 \0t\0e\0x\0t\0", 18));
  const size_t other_sheet = cells.find("S " + xlx_test::Hex(std::string("O\0t\0h\0e\0r\0", 10)) + "\n");
  ASSERT_NE(other_sheet, std::string::npos) << cells;
  // The cell line must follow the sheet's header at once: 2 for "S ", 20 hex digits for the ten
  // bytes of the name, 1 for the newline. This ties the rich text to A1 of the second sheet and
  // not to a cell of another one.
  EXPECT_EQ(cells.find("C 0 0 T " + rich + "\n"), other_sheet + 2 + 20 + 1) << cells;
}

// The sanitizers' allocation hooks, present in the test builds; a build without them skips the test
// that watches the allocations.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

// The hook sees allocations of the whole process; this flag limits the measurement to the call of
// the writer.
std::atomic<bool> g_watching{false};
// The largest single request, not a sum, since the test asks whether one buffer could have held
// the whole part.
std::atomic<size_t> g_largest{0};

// Runs inside the allocator, possibly on several threads, so it uses atomics and must not allocate
// anything itself.
void OnMalloc(const volatile void*, size_t size) {
  if (!g_watching.load(std::memory_order_relaxed)) return;
  size_t seen = g_largest.load(std::memory_order_relaxed);
  // A failed exchange loads the current value into seen, so the loop ends when this size is stored
  // or a value at least as large is already there.
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
}
// The hooks are installed as a pair, so a function is passed for frees too, though nothing is
// measured there.
void OnFree(const volatile void*) {}

// A sheet part of several megabytes is written in chunks: no allocation of the save comes near the
// part's size, as one holding the part whole would.
TEST(XlxPartWriting, ABigSheetIsWrittenInChunks) {
  // The weak symbol is null in a build without the sanitizer runtime, so its address is tested
  // before the call. Being static, the installation happens once even if the test is repeated in
  // one process.
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                             __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  if (!hooked) GTEST_SKIP() << "no allocation hooks in this build";
  std::string rows;
  // 7000 rows of the 20 columns A to T make 140000 cells, enough to pass the 4 MiB asked for
  // below.
  for (int r = 1; r <= 7000; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (char c = 'A'; c <= 'T'; ++c) {
      // The character is added as a number: 'T' is 84, so T7000 holds 7000 * 1000 + 84 = 7000084,
      // with .0625 behind it. That fraction is 1/16, exact in binary, so the value comes back with
      // the same digits.
      rows += std::string("<c r=\"") + c + std::to_string(r) + "\"><v>" + std::to_string(r * 1000 + c) +
              ".0625</v></c>";
    }
    rows += "</row>";
  }
  open_test::Document document;
  document.file.bytes = xlx_test::Package({{"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows +
                                                                            "</sheetData></worksheet>"}});
  document.pool.document = document.file.Io(false);
  xls_file* wb = nullptr;
  ASSERT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
  // Protecting the sheet changes what its part is written from, so the whole part is written anew.
  cel_wb_sheet(wb, 0)->protect = 1;
  officina::test::MemStream out;
  // Must happen before watching starts, and must exceed the finished package, or the growth of
  // this buffer would be counted as the writer's.
  out.bytes.reserve(64u << 20);  // the target's own memory is not the writer's
  brm_io io = out.Io(true);
  cel_xlx_save_stats stats{};
  // Reset before the flag is raised, so that no allocation of the writer is wiped out.
  g_largest = 0;
  g_watching = true;
  const BrmResult rc = cel_xlx_write_package(reinterpret_cast<cel_xlx_file_t*>(wb)->package, wb, &io, &stats);
  // Lowered at once, before the release and before the checks, whose own copies of the sheet would
  // spoil the figure.
  g_watching = false;
  // Released before the result is checked, since a failing ASSERT would leave the test with the
  // workbook still open.
  xls_open_release(&wb);
  ASSERT_EQ(rc, NO_ERROR);
  const std::string sheet = xlx_test::EntryText(out.bytes, "xl/worksheets/sheet1.xml");
  // Makes the bound below meaningful: against a small part, ordinary fixed buffers could exceed an
  // eighth of its size.
  ASSERT_GT(sheet.size(), 4u << 20);
  EXPECT_NE(sheet.find("<c r=\"T7000\"><v>7000084.0625</v></c>"), std::string::npos);
  EXPECT_GE(stats.written, sheet.size());
  std::printf("largest allocation while saving: %zu bytes; sheet part: %zu bytes\n", g_largest.load(), sheet.size());
  // With more than 4 MiB of sheet the limit is above 512 KiB, which leaves room for working
  // buffers, while a buffer holding the whole part would be eight times too large.
  EXPECT_LT(g_largest.load(), sheet.size() / 8) << "largest allocation while saving, against a part of "
                                                << sheet.size() << " bytes";
}

}  // namespace
