// The package around the parts: a save whose new package can not be read back, entry names longer
// than any buffer, and relationship ids and targets shorter than the usual ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/io/tests/BudgetMem.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxPackage.h"
#include "cellarium-engine/xlsx/tests/OpenedPackage.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"

namespace {

using open_test::Document;

// A target that takes every byte written and then can not give them back, as a disk that fails
// after the write.
struct UnreadableTarget {
  // The bytes written land here, so a test can still look into the finished package although reads
  // through the io fail.
  officina::test::MemStream stream;
  // Returns no bytes whatever is asked. The error is set just when something was wanted and the
  // caller gave a place for it, so a read of zero bytes passes as a success.
  static unsigned Read(void*, void*, unsigned length, unsigned, BrmResult* error) {
    if (length != 0 && error != nullptr) *error = vfileErrUnknown;
    return 0;
  }
  // Keeps the memory stream's own callbacks and replaces the read alone, so writing works as usual
  // and the failure shows up at the first read back. The io writes into this object's stream,
  // which must outlive it.
  brm_io Io() {
    brm_io io = stream.Io(true);
    io.read = Read;
    return io;
  }
};

// Returns whatever was written even when the save failed, so callers check rc before they trust
// the bytes. The stream and its io end with this call, yet tests save the same workbook again
// after a switching save, so that later save has to work without them.
std::vector<uint8_t> Save(xls_file* wb, bool switch_to_target, BrmResult* rc) {
  officina::test::MemStream out;
  brm_io io = out.Io(true);
  *rc = xls_save_as(wb, &io, switch_to_target);
  return out.bytes;
}

// Entries the writer does not own, which every save must carry over.
const char* const kCarried[] = {"docProps/core.xml", "xl/comments1.xml", "xl/drawings/vmlDrawing1.vml"};

TEST(XlxPackageEdges, ASaveThatCanNotBeReadBackFailsAndTheWorkbookKeepsItsPackage) {
  Document document;
  ASSERT_TRUE(document.Load(xlx_test::Fixture("groups.xlsx")));
  // Copied before the open, because it serves twice: to show that the failed save left the source
  // file alone, and as the reference for the carried entries below.
  const std::vector<uint8_t> original = document.file.bytes;
  xls_file* wb = nullptr;
  ASSERT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
  UnreadableTarget target;
  brm_io io = target.Io();
  // A switching save asks the workbook to go on from the new package, and that is where the
  // unreadable target makes it fail.
  const BrmResult failed = xls_save_as(wb, &io, true);
  EXPECT_NE(failed, NO_ERROR);
  // A filled workbook part in the target shows that the failure came after the writing. Without
  // this check a save that stopped at its first byte would pass too.
  EXPECT_FALSE(xlx_test::EntryText(target.stream.bytes, "xl/workbook.xml").empty())
      << "the package was written whole; reading it back failed";
  EXPECT_EQ(document.file.bytes, original);
  // The next saves still find every part they carry over.
  for (bool switching : {false, true, false}) {
    SCOPED_TRACE(switching ? "switching save" : "save");
    BrmResult rc = NO_ERROR;
    const std::vector<uint8_t> saved = Save(wb, switching, &rc);
    ASSERT_EQ(rc, NO_ERROR);
    for (const char* entry : kCarried) {
      EXPECT_EQ(xlx_test::EntryText(saved, entry), xlx_test::EntryText(original, entry)) << entry;
      // Needed beside the comparison above: an entry missing from both packages would give two
      // empty texts, which compare equal.
      EXPECT_FALSE(xlx_test::EntryText(saved, entry).empty()) << entry;
    }
  }
  // Released before the count of working files, so that files held for the open workbook are not
  // counted as left behind.
  xls_open_release(&wb);
  EXPECT_EQ(document.WorkingFiles(), 0u);
}

using Opened = xlx_test::OpenedPackage;

TEST(XlxPackageEdges, LongEntryNamesAreCarriedOverWhole) {
  // The names come to 3 + 300 + 4 = 307 and 10 + 250 + 1 + 260 + 4 = 525 bytes, both past 255. The
  // second also has a folder name that is long by itself.
  const std::string names[] = {"xl/" + std::string(300, 'd') + ".xml",
                               "customXml/" + std::string(250, 'e') + "/" + std::string(260, 'f') + ".bin"};
  xlx_test::Parts parts;
  // The body holds the last eight characters of the name, "dddd.xml" for one and "ffff.bin" for
  // the other, so entries that changed places would be noticed.
  for (const std::string& name : names) parts[name] = "<kept>" + name.substr(name.size() - 8) + "</kept>";
  // The position is looked up in a second string made from the same constant, so it fits the one
  // being changed. The two defaults give the long-named entries a content type by their extension.
  parts["[Content_Types].xml"] = std::string(xlx_test::kContentTypes).insert(
      std::string(xlx_test::kContentTypes).find("</Types>"),
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"bin\" "
      "ContentType=\"application/octet-stream\"/>");
  Opened book(parts);
  ASSERT_EQ(book.rc, NO_ERROR);
  // Read back by python's zipfile: the lookup of the package helper here stops at 255-byte names.
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> files;
  for (bool switching : {false, true, false}) {
    BrmResult rc = NO_ERROR;
    const std::vector<uint8_t> saved = Save(book.wb, switching, &rc);
    ASSERT_EQ(rc, NO_ERROR);
    // The size is taken before the name is added, so the three saves become 0.xlsx, 1.xlsx and
    // 2.xlsx in the order they were made.
    files.push_back(dir + "/" + std::to_string(files.size()) + ".xlsx");
    ASSERT_TRUE(officina::test::WriteFileBytes(files.back(), saved));
  }
  for (const std::string& name : names) {
    // One run of the script handles one entry name: the name comes first, then the three saved
    // packages to look it up in.
    std::vector<std::string> args{name};
    args.insert(args.end(), files.begin(), files.end());
    std::string texts;
    ASSERT_EQ(officina::test::RunPython(xlx_test::Script("package_entry.py"), args, &texts), 0);
    for (const std::string& file : files) {
      // The script's output ends the text with a line break that the entry itself does not have,
      // hence the one added here.
      EXPECT_EQ(xlx_test::Block(texts, file, "<R"), parts[name] + "\n") << name.size() << " bytes, " << file;
    }
  }
}

// Relationship parts whose ids and targets are shorter than "rId" and two characters: opening reads
// them without overrunning (the sanitizers watch), and a save that adds a relationship beside them
// gives it an id of its own.
TEST(XlxPackageEdges, ShortRelationshipIdsAndTargets) {
  // Puts its arguments into the XML as they are, without escaping, so they must hold no quotes or
  // markup. The type is just the last step of the address; the common beginning is added here.
  const auto rel = [](const std::string& id, const std::string& type, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "relationships/" + type + "\" Target=\"" + target + "\"/>";
  };
  const auto rels = [](const std::string& inside) { return "<Relationships>" + inside + "</Relationships>"; };
  const std::string sheet_rel = rel("rId1", "worksheet", "worksheets/sheet1.xml");
  struct Case {
    const char* name;
    xlx_test::Parts parts;
    // The result the open should give. The three cases expect success, so the skip after the open
    // would serve a case that expects a refusal.
    BrmResult opened;
  };
  const Case cases[] = {
      {"a sheet's relationships with ids of no, one and two characters and short targets",
       {{"xl/worksheets/_rels/sheet1.xml.rels",
         rels(rel("", "hyperlink", "") + rel("r", "hyperlink", "a") + rel("rI", "image", ".") + rel("rId", "image", "/"))}},
       NO_ERROR},
      {"the workbook's relationships with short ids and targets beside the sheet's",
       {{"xl/_rels/workbook.xml.rels", rels(sheet_rel + rel("r", "styles", "s") + rel("", "theme", ""))}},
       NO_ERROR},
      {"a sheet reached by an id of one character",
       {{"xl/_rels/workbook.xml.rels", rels(rel("r", "worksheet", "worksheets/sheet1.xml"))},
        {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"r\"/></sheets></workbook>"}},
       NO_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened book(c.parts);
    EXPECT_EQ(book.rc, c.opened);
    if (book.rc != NO_ERROR) continue;
    {
      // The workbook is made current just for the direct change to the model; the block ends that
      // before the save starts.
      current_wb_scope current(book.wb);
      cel_sheet_cache_t* sheet = cel_wb_sheet(book.wb, 0);
      cel_comment_t comment{0, 0, ucs2_dup(open_test::Wide("new note").data()), 0, 0, 1, nullptr};
      // Inserting at the present count appends. The text is a copy made for this entry, and the
      // test does not free it itself.
      ASSERT_EQ(xls_array_insert(&sheet->comments, sheet->comments.count, &comment), NO_ERROR);
    }
    BrmResult rc = NO_ERROR;
    // A switching save, so that the second save further down reads the relationships this one has
    // written.
    const std::vector<uint8_t> saved = Save(book.wb, true, &rc);
    ASSERT_EQ(rc, NO_ERROR);
    const std::string sheet_rels = xlx_test::EntryText(saved, "xl/worksheets/_rels/sheet1.xml.rels");
    // The target is relative to the sheet's folder: from xl/worksheets, "../comments1.xml" leads
    // to xl/comments1.xml.
    EXPECT_NE(sheet_rels.find("/comments\" Target=\"../comments1.xml\""), std::string::npos) << sheet_rels;
    // The first case alone supplies relationships for the sheet, so the search for kept ids and
    // targets applies to it and is passed over for the other two.
    const auto old = c.parts.find("xl/worksheets/_rels/sheet1.xml.rels");
    if (old != c.parts.end()) {
      // The closing quotes matter: Id="rId" does not match a newly given id such as Id="rId1", and
      // Id="r" does not match Id="rI".
      for (const char* kept : {"Id=\"\"", "Id=\"r\"", "Id=\"rI\"", "Id=\"rId\"", "Target=\"a\"", "Target=\".\""}) {
        EXPECT_NE(sheet_rels.find(kept), std::string::npos) << kept << "\n" << sheet_rels;
      }
    }
    BrmResult again = NO_ERROR;
    Save(book.wb, false, &again);
    EXPECT_EQ(again, NO_ERROR) << "saved again from the package just written";
  }
  // A sheet whose target is one character or none names no part the package holds: it opens empty,
  // and a save gives it a part and relationship of its own, where its new comment comes back from.
  for (const char* target : {"w", ""}) {
    SCOPED_TRACE(std::string("target \"") + target + "\"");
    Opened book({{"xl/_rels/workbook.xml.rels", rels(rel("rId1", "worksheet", target))}});
    ASSERT_EQ(book.rc, NO_ERROR);
    // Shows that the sheet really opened without its cells; otherwise the comment could come back
    // through the old part and prove nothing about a new one.
    ASSERT_EQ(cel_cell_cache_count(&cel_wb_sheet(book.wb, 0)->cells), 0u);
    {
      current_wb_scope current(book.wb);
      cel_comment_t comment{1, 1, ucs2_dup(open_test::Wide("kept note").data()), 1, 1, 1, nullptr};
      cel_sheet_cache_t* sheet = cel_wb_sheet(book.wb, 0);
      ASSERT_EQ(xls_array_insert(&sheet->comments, sheet->comments.count, &comment), NO_ERROR);
    }
    // Switching comes first, so the second save starts from a package in which the sheet already
    // has its new part.
    for (bool switching : {true, false}) {
      BrmResult rc = NO_ERROR;
      const std::vector<uint8_t> saved = Save(book.wb, switching, &rc);
      ASSERT_EQ(rc, NO_ERROR);
      // The helper opens a package of its own at once. Here it mainly lends its document: the
      // bytes are exchanged, its workbook is released, and the saved package is opened in its
      // place.
      Opened again(xlx_test::Parts{});
      again.document.file.bytes = saved;
      xls_open_release(&again.wb);
      ASSERT_EQ(xls_open(&again.document.pool, &again.wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
      ASSERT_EQ(cel_wb_sheet_count(again.wb), 1u);
      const xls_array& comments = cel_wb_sheet(again.wb, 0)->comments;
      // The message prints the workbook's relationships, since they decide whether the sheet, and
      // with it the comment, is reached at all.
      ASSERT_EQ(comments.count, 1u) << xlx_test::EntryText(saved, "xl/_rels/workbook.xml.rels");
      // The slot function takes an array that is not const, so the cast is needed although the
      // entry is just read.
      const auto* read = static_cast<const cel_comment_t*>(xls_array_slot(const_cast<xls_array*>(&comments), 0));
      EXPECT_EQ(open_test::Hex16(read->text), open_test::Hex16(open_test::Wide("kept note").data()));
    }
  }
}

// Sheets the workbook lists with an empty relationship id have no part (a macro sheet whose part a
// producer left out): they stay listed as read, each with its own sheetId, through saves that
// rewrite the workbook, and the workbook opens again with them.
TEST(XlxPackageEdges, SheetsListedWithoutAPartStayListedThroughSaves) {
  // The ids 2 and 5 leave a gap on purpose: a save that numbered sheets by position would write 3
  // for the last one and fail the text comparison below.
  const std::string listed = "<sheet name=\"Module\" sheetId=\"2\" r:id=\"\"/><sheet name=\"Dialog\" sheetId=\"5\" r:id=\"\"/>";
  std::string workbook = xlx_test::Workbook("");
  // Placed behind the sheet that has a part, so index 0 stays the sheet that can be edited, and
  // the count becomes 1 + 2 = 3.
  workbook.insert(workbook.find("</sheets>"), listed);
  Opened book({{"xl/workbook.xml", workbook}});
  ASSERT_EQ(book.rc, NO_ERROR);
  ASSERT_EQ(cel_wb_sheet_count(book.wb), 3u);
  {
    current_wb_scope current(book.wb);
    cel_sheet_cache_t* sheet = cel_wb_sheet(book.wb, 0);
    cel_comment_t comment{0, 0, ucs2_dup(open_test::Wide("edited").data()), 0, 0, 1, nullptr};
    ASSERT_EQ(xls_array_insert(&sheet->comments, sheet->comments.count, &comment), NO_ERROR);
  }
  for (bool switching : {true, false, true}) {
    SCOPED_TRACE(switching ? "switching save" : "save");
    BrmResult rc = NO_ERROR;
    const std::vector<uint8_t> saved = Save(book.wb, switching, &rc);
    ASSERT_EQ(rc, NO_ERROR);
    const std::string part = xlx_test::EntryText(saved, "xl/workbook.xml");
    // Compares the list from its opening to its closing tag, so a change of order, an extra sheet
    // or an id filled in for the empty ones is caught.
    EXPECT_NE(part.find("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>" + listed + "</sheets>"),
              std::string::npos)
        << part;
    Opened again(xlx_test::Parts{});
    again.document.file.bytes = saved;
    xls_open_release(&again.wb);
    ASSERT_EQ(xls_open(&again.document.pool, &again.wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
    EXPECT_EQ(cel_wb_sheet_count(again.wb), 3u);
    EXPECT_EQ(cel_wb_sheet(again.wb, 0)->comments.count, 1u);
  }
}

// A part writer that fails part-way (the workbook's, listing a sheet the model holds without its
// package record; each allocation refused in turn) gives its code and leaves none of the save's
// memory behind; the next save works.
TEST(XlxPackageEdges, AFailingPartWriterLeavesNoMemoryBehind) {
  // Declared before the book, so it is destroyed after it and can still take back what the book's
  // pool releases.
  officina::test::BudgetMem memory;
  Opened book(xlx_test::Parts{});
  // The first workbook must go before the callbacks are exchanged: its memory came from the old
  // ones and may not be handed back to the new.
  xls_open_release(&book.wb);
  book.document.pool.mem = memory.Mem();
  ASSERT_EQ(xls_open(&book.document.pool, &book.wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
  BrmResult rc = NO_ERROR;
  // One good save comes before the measurement, so memory that a first save leaves with the
  // workbook belongs to the baseline and does not look like a leak later.
  Save(book.wb, false, &rc);
  ASSERT_EQ(rc, NO_ERROR);
  const size_t live = memory.live;
  cel_sheet_cache_t* sheet = cel_wb_sheet(book.wb, 0);
  void* ident = sheet->ident;
  sheet->ident = nullptr;
  Save(book.wb, false, &rc);
  // Put back before the checks, because the saves that follow need the record and nothing else
  // here holds the pointer.
  sheet->ident = ident;
  EXPECT_EQ(rc, generalErrUnknownError);
  EXPECT_EQ(memory.live, live) << "bytes left by the failed save";
  size_t failed = 0;
  // The allocation count keeps growing from save to save, so the refusal point is set anew from
  // it. With a count of 500, the first pass refuses at 500; if that save brings the count to 501,
  // the second refuses at 501 + 1 = 502, one allocation deeper into its save.
  for (memory.refuse_at = memory.allocations;; memory.refuse_at = memory.allocations + failed) {
    Save(book.wb, false, &rc);
    // Nothing refused means the save finished before reaching the refusal point, so each of its
    // allocations has had its turn. This ends the loop, and rc keeps the result of that
    // undisturbed save.
    if (memory.refused == 0) break;
    memory.refused = 0;
    EXPECT_NE(rc, NO_ERROR) << "allocation " << failed << " refused";
    EXPECT_EQ(memory.live, live) << "bytes left by the save whose allocation " << failed << " was refused";
    ++failed;
  }
  EXPECT_EQ(rc, NO_ERROR);
  // Guards against an empty run: if refusals did not take effect, the loop would end on its first
  // pass and the checks inside would not have run.
  EXPECT_GT(failed, 0u);
  std::printf("saves failed by a refused allocation: %zu\n", failed);
}

// Entries no relationship reaches, under the names a save would give a new sheet and a new comments
// part: they stay as they were, and the new parts take other names.
class GeneratedNames : public xlx_test::SavedBook {};

TEST_F(GeneratedNames, SkipEveryNameTheOldPackageHolds) {
  const xlx_test::Parts planted = {{"xl/worksheets/sheet2.xml", "<planted>sheet</planted>"},
                                   {"xl/comments1.xml", "<planted>comments</planted>"},
                                   {"xl/drawings/vmlDrawing1.vml", "<planted>drawing</planted>"}};
  // The content types go into a copy, because planted is compared with the saved package later and
  // a save that adds parts has to change the content types.
  xlx_test::Parts parts = planted;
  parts["[Content_Types].xml"] = std::string(xlx_test::kContentTypes).insert(
      std::string(xlx_test::kContentTypes).find("</Types>"),
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"vml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>");
  const std::string path = docs + "/planted.xlsx";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, xlx_test::Package(parts)));
  ASSERT_EQ(0u, cel_open_file(file, officina::test::U16(officina::test::Wide(path)), nullptr, signature));
  ASSERT_EQ(0u, cel_insert_sheet(file, 1));
  ASSERT_EQ(0u, xlx_test::Enter(file, 1, 0, 0, "on the new sheet"));
  // Back to the first sheet, so that the comment lands there and the new sheet holds just its one
  // cell.
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  const cel_cell_reference a1{0, 0};
  const std::u16string note = u"new note";
  ASSERT_EQ(0u, cel_set_comment(file, &a1, officina::test::U16(note), static_cast<int32_t>(note.size())));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  std::vector<uint8_t> saved;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &saved));
  for (const auto& [name, text] : planted) EXPECT_EQ(xlx_test::EntryText(saved, name.c_str()), text) << name;
  ASSERT_EQ(0u, cel_open_file(file, officina::test::U16(officina::test::Wide(path)), nullptr, signature));
  int32_t sheets = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &sheets));
  ASSERT_EQ(sheets, 2);
  // One cell proves that the second sheet was read from its new part, as the planted sheet2.xml
  // holds no cells.
  EXPECT_EQ(cel_cell_cache_count(&cel_wb_sheet(file->workbook, 1)->cells), 1u);
  ASSERT_EQ(cel_wb_sheet(file->workbook, 0)->comments.count, 1u);
  const auto* comment = static_cast<const cel_comment_t*>(xls_array_slot(&cel_wb_sheet(file->workbook, 0)->comments, 0));
  EXPECT_EQ(open_test::Hex16(comment->text), open_test::Hex16(open_test::Wide("new note").data()));
}

// Relationships without an id or a target (a producer left one in a pivot cache's relationships)
// reach no part: a save that deletes a sheet walks past them, and relationship parts written anew
// keep them as they were read.
TEST_F(GeneratedNames, RelationshipsWithoutATargetArePassedByAndKept) {
  const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const auto rel = [&type](const std::string& id, const std::string& kind, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + type + kind + "\" Target=\"" + target + "\"/>";
  };
  // Has neither an id nor a target, while the next one has an id but neither type nor target, so
  // code that looks up any of the three meets a missing one.
  const std::string targetless = "<Relationship Type=\"" + type + "externalLinkPath\" TargetMode=\"External\"/>";
  const std::string idless = "<Relationship Id=\"rId9\"/>";
  const xlx_test::Parts carried = {
      {"xl/pivotCache/pivotCacheDefinition1.xml", "<pivotCacheDefinition/>"},
      {"xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels", "<Relationships>" + targetless + "</Relationships>"}};
  xlx_test::Parts parts = carried;
  parts["[Content_Types].xml"] = std::string(xlx_test::kContentTypes).insert(
      std::string(xlx_test::kContentTypes).find("</Types>"), "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
  parts["xl/workbook.xml"] = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"First\" sheetId=\"1\" r:id=\"rId1\"/>"
                             "<sheet name=\"Second\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
  parts["xl/_rels/workbook.xml.rels"] = "<Relationships>" + rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                                        rel("rId2", "worksheet", "worksheets/sheet2.xml") +
                                        rel("rId3", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml") +
                                        targetless + "</Relationships>";
  parts["xl/worksheets/sheet2.xml"] = "<worksheet><sheetData/></worksheet>";
  parts["xl/worksheets/_rels/sheet2.xml.rels"] = "<Relationships>" + idless + targetless + "</Relationships>";
  const std::string path = docs + "/targetless.xlsx";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, xlx_test::Package(parts)));
  ASSERT_EQ(0u, cel_open_file(file, officina::test::U16(officina::test::Wide(path)), nullptr, signature));
  // After this the sheet stored in sheet2.xml has index 0. The comment set on it below needs a new
  // relationship, which makes the save write that sheet's relationship part anew.
  ASSERT_EQ(0u, cel_delete_sheet(file, 0));
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  const cel_cell_reference a1{0, 0};
  const std::u16string note = u"kept note";
  ASSERT_EQ(0u, cel_set_comment(file, &a1, officina::test::U16(note), static_cast<int32_t>(note.size())));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  std::vector<uint8_t> saved;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &saved));
  for (const auto& [name, text] : carried) EXPECT_EQ(xlx_test::EntryText(saved, name.c_str()), text) << name;
  const std::string workbook_rels = xlx_test::EntryText(saved, "xl/_rels/workbook.xml.rels");
  // Searches for the whole element as it was planted, so a lost attribute, a changed order or an
  // id added to it would fail.
  EXPECT_NE(workbook_rels.find(targetless), std::string::npos) << workbook_rels;
  EXPECT_NE(workbook_rels.find("pivotCache/pivotCacheDefinition1.xml"), std::string::npos) << workbook_rels;
  const std::string sheet_rels = xlx_test::EntryText(saved, "xl/worksheets/_rels/sheet2.xml.rels");
  for (const std::string& kept : {idless, targetless, std::string("/comments\"")}) {
    EXPECT_NE(sheet_rels.find(kept), std::string::npos) << kept << "\n" << sheet_rels;
  }
  ASSERT_EQ(0u, cel_open_file(file, officina::test::U16(officina::test::Wide(path)), nullptr, signature));
  int32_t sheets = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &sheets));
  EXPECT_EQ(sheets, 1);
  EXPECT_EQ(cel_wb_sheet(file->workbook, 0)->comments.count, 1u);
}

}  // namespace
