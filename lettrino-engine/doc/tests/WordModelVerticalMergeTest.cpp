// Rows deleted, cells emptied and typed over across vertical merges in edit_merged.doc and edit_merged_long.doc (made by
// fixtures/make_edit_doc.py: the second column's first two, or first three, cells merged): a table of
// cases, each checked after the deletion, after undo and after redo (the text and every row's merge
// flags), then saved: the model reopens each copy with the same flags, and LibreOffice reads the
// table's rows, cells and texts of the edited copies.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/doc/tests/OracleLines.h"
#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace vertical_merge_tests {

std::string Fixture(const std::string& name) {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
}

// Each row's cells' merge flags (0, 0x20 continuing, 0x60 starting), rows joined by "/".
using Merges = std::string;

struct MergeDocument : OpenedDocument {
  explicit MergeDocument(const std::string& path) : OpenedDocument(path) { opened = Open(); }

  std::string Text() { return MainText(); }
  // The merge flags of the rows of the table after "Before|".
  Merges Rows() {
    Merges out;
    unsigned cp = 7, end = 0;
    EXPECT_EQ(model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
    while (cp < end) {
      wdSmallPAP pap;
      EXPECT_EQ(model.GetParagraphFormat(kDomainMain, cp, nullptr, nullptr, &pap), NO_ERROR);
      if (pap.fInTable == 0) break;
      wdSmallTAP tap;
      unsigned rowStart = 0, rowEnd = 0;
      EXPECT_EQ(model.GetRowFormat(kDomainMain, cp, 1, &rowStart, &rowEnd, &tap), NO_ERROR) << cp;
      if (!out.empty()) out += "/";
      for (int i = 0; i < tap.itcMac && i < int(kMaxTableCells); ++i) {
        const unsigned merge = tap.rgtc[i].rgf() & (kTcVertMerge | kTcVertRestart);
        out += (i > 0 ? "," : "") + std::string(merge == 0x60 ? "S" : merge == 0x20 ? "C" : "-");
      }
      if (rowEnd <= cp) break;
      cp = rowEnd;
    }
    return out;
  }
  // The rows of the selection deleted, or with typed given the selection replaced by it.
  BrmResult Edit(unsigned start, unsigned end, const char* typed) {
    DSelection selection{start, end};
    BrmResult rc = model.GetSelectionChanger()->SetSelection(kDomainMain, 1, &selection, kSelectionSourceModel,
                                                            kNoLimit, kNoLimit);
    if (rc != NO_ERROR || typed == nullptr) return rc == NO_ERROR ? model.DeleteRows() : rc;
    DSelection document = selection;
    const Utf16 text(typed);
    rc = model.StartLinkedChange(kChangeText, true);
    if (rc == NO_ERROR) rc = model.EditText(&document, &selection, &text, model.GetDataChangeMessage(), 0);
    if (rc == NO_ERROR) rc = model.BroadcastDataChange();
    BrmResult ended = model.EndLinkedChange();
    return rc != NO_ERROR ? rc : ended;
  }

  BrmResult opened = NO_ERROR;
};

struct MergeCase {
  const char* name;
  const char* fixture;
  unsigned start, end;  // the selection whose rows go
  const char* typed;    // null: its rows deleted; else the text that replaces it
  const char* text;     // the main text after
  Merges rows;          // merge flags after: S starts, C continues, - none
  const char* table;    // LibreOffice's line of the table after
};

// edit_merged.doc: Before|M1#N1##M2###M3#N3##After| (rows at 7, 14, 19);
// edit_merged_long.doc: Before|L1#K1##L2###L3###L4#K4##After| (rows at 7, 14, 19, 24).
const std::vector<MergeCase>& Cases() {
  static const std::vector<MergeCase> cases = {
      {"the first row of a two-row merge", "edit_merged.doc", 8, 8, nullptr, "Before|M2###M3#N3##After|", "-,-/-,-",
       "W 1 2,2 M2;/M3;N3"},
      {"the row continuing a two-row merge", "edit_merged.doc", 14, 14, nullptr, "Before|M1#N1##M3#N3##After|", "-,-/-,-",
       "W 1 2,2 M1;N1/M3;N3"},
      {"the row after a merge", "edit_merged.doc", 20, 20, nullptr, "Before|M1#N1##M2###After|", "-,S/-,C",
       "W 1 2,1 M1;N1/M2"},
      {"both rows of a merge", "edit_merged.doc", 8, 15, nullptr, "Before|M3#N3##After|", "-,-", "W 1 2 M3;N3"},
      {"the first row of a three-row merge", "edit_merged_long.doc", 7, 7, nullptr, "Before|L2###L3###L4#K4##After|",
       "-,S/-,C/-,-", "W 1 2,1,2 L2;/L3/L4;K4"},
      {"the middle row of a three-row merge", "edit_merged_long.doc", 15, 15, nullptr, "Before|L1#K1##L3###L4#K4##After|",
       "-,-/-,-/-,-", "W 1 2,2,2 L1;K1/L3;/L4;K4"},
      {"the last row of a three-row merge", "edit_merged_long.doc", 19, 19, nullptr, "Before|L1#K1##L2###L4#K4##After|",
       "-,S/-,C/-,-", "W 1 2,1,2 L1;K1/L2/L4;K4"},
      // Cells emptied from the last one back (the merge's cells among them), or the first one's text
      // replaced: the rows and their merges stay.
      {"cells deleted across a merge", "edit_merged.doc", 7, 20, "", "Before|######3#N3##After|", "-,S/-,C/-,-",
       "W 1 2,1,2 ;//3;N3"},
      {"typing over cells across a merge", "edit_merged.doc", 8, 15, "Z", "Before|MZ#N1##M2###M3#N3##After|",
       "-,S/-,C/-,-", "W 1 2,1,2 MZ;N1/M2/M3;N3"},
  };
  return cases;
}

TEST(WordModelVerticalMerge, RowsDeletedAcrossMergesLeaveWholeMergesAndUndoAndRedo) {
  const std::string out = std::string(OFFICINA_BINARY_DIR) + "/test-tmp/vertical-merges";
  ::mkdir((std::string(OFFICINA_BINARY_DIR) + "/test-tmp").c_str(), 0700);
  ::mkdir(out.c_str(), 0700);
  std::vector<std::string> saved;
  for (const MergeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    MergeDocument doc(Fixture(c.fixture));
    ASSERT_EQ(doc.opened, NO_ERROR);
    const std::string text = doc.Text();
    const Merges rows = doc.Rows();
    ASSERT_EQ(doc.Edit(c.start, c.end, c.typed), NO_ERROR);
    EXPECT_EQ(doc.Text(), c.text);
    EXPECT_EQ(doc.Rows(), c.rows);
    EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.Text(), text);
    EXPECT_EQ(doc.Rows(), rows);
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_EQ(doc.Text(), c.text);
    EXPECT_EQ(doc.Rows(), c.rows);
    EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
    saved.push_back(out + "/merge" + std::to_string(saved.size()) + ".doc");
    VFile copy;
    ASSERT_EQ(copy.Init(saved.back().c_str()), NO_ERROR);
    ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
    MergeDocument reopened(saved.back());
    ASSERT_EQ(reopened.opened, NO_ERROR);
    EXPECT_EQ(reopened.Text(), c.text);
    EXPECT_EQ(reopened.Rows(), c.rows);
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> args = {"--tables"};
  args.insert(args.end(), saved.begin(), saved.end());
  std::string answer;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_story_texts.py", args, &answer),
            0)
      << answer;
  std::map<std::string, std::vector<std::string>> lines = LinesByFile(answer);
  for (size_t i = 0; i < saved.size(); ++i) {
    SCOPED_TRACE(Cases()[i].name);
    EXPECT_EQ(lines[saved[i]], std::vector<std::string>{Cases()[i].table});
  }
}

}  // namespace vertical_merge_tests
}  // namespace lettrino::test
