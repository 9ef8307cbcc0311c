/*
 * Runs commands through a command object with its journal in memory, then compares the workbook's
 * dump and the journal's text with what is expected. Small builders fill log_cmd records,
 * WriterJournal turns them into journal text, and InEffect works out which of them undo and redo
 * leave standing. A Session replays such text in OpenFile; other tests call the executor, the
 * recorder or the xls_do functions directly. Those direct changes need an open workbook made
 * current by a current_wb_scope, while Dump sets its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CmdTestSupport.h"
#include "cellarium-engine/commands/XlsCmd.h"

namespace {

using cmd_test::Names;
using cmd_test::Session;
using cmd_test::Wide;

// The record borrows its texts from n, so n must outlive it. Names reserves room for 64 texts;
// growing past that could move them and leave earlier records pointing at freed memory.
log_cmd Rename(Names& n, const std::u16string& from, const std::u16string& to) {
  log_cmd c;
  std::memset(&c, 0, sizeof c);
  c.kind = lc_rename_sheet;
  c.rename_sheet = {n(from), n(to)};
  return c;
}

// The old size is put down as 0 whatever the row or column had, so a test that needs the true old
// size must go through xls_do_change_cell_size, which reads it.
log_cmd Size(Names& n, const std::u16string& sheet, bool column, int32_t index, int32_t to, int32_t hard = 1) {
  log_cmd c;
  std::memset(&c, 0, sizeof c);
  c.kind = lc_change_cell_size;
  c.change_cell_size = {n(sheet), column ? 1 : 0, index, 0, to, hard};
  return c;
}

// Serves undo and redo, which carry just a count, and also as a zeroed record of another kind
// whose own fields the caller fills in afterwards.
log_cmd Marker(uint32_t kind, uint32_t count) {
  log_cmd c;
  std::memset(&c, 0, sizeof c);
  c.kind = kind;
  c.undo.count = count;
  return c;
}

// A journal as the writer writes it: the document's open_file line, then the steps.
std::u16string WriterJournal(const std::vector<log_cmd>& steps, const std::u16string& name = u"/docs/sheets.xls") {
  journal_test::Journal journal;
  // The record needs a writable text that stays in place until Append has run, hence the copy of
  // the const argument.
  std::u16string path = name;
  log_cmd open;
  // Zeroing also gives checksum 0, the value OpenFile passes by default.
  std::memset(&open, 0, sizeof open);
  open.kind = lc_open_file;
  open.open_file.name = journal_test::U16(path);
  journal.Append(open);
  for (const log_cmd& step : steps) journal.Append(step);
  return journal.Text();
}

// The commands in effect after the steps, by a stack model of undo and redo.
std::vector<log_cmd> InEffect(const std::vector<log_cmd>& steps) {
  std::vector<log_cmd> done, undone;
  for (const log_cmd& step : steps) {
    if (step.kind == lc_undo || step.kind == lc_redo_undo) {
      auto& from = step.kind == lc_undo ? done : undone;
      auto& to = step.kind == lc_undo ? undone : done;
      // Moving one command at a time reverses the order twice, so redo brings commands back as
      // they first ran: after A, B, C, undo 3 and redo 2 leave A, B. A count above the stack's
      // size is not allowed here, since back() on an empty vector is undefined.
      for (uint32_t k = 0; k < step.undo.count; ++k) {
        to.push_back(from.back());
        from.pop_back();
      }
      continue;
    }
    done.push_back(step);
    // A new command ends the chance to redo, so what was undone before it can't come back.
    undone.clear();
  }
  return done;
}

TEST(CmdExecutor, ReplayAppliesExactlyTheCommandsInEffect) {
  Names n;
  // In the first scenario the row height is undone and then dropped by the next command; undo 2
  // and redo 1 bring back the column width but not "Beta". Left are "Alpha", the width and "Q2".
  // The third ends with nothing in effect, the fourth with its one command.
  const std::vector<std::vector<log_cmd>> scenarios = {
      {Rename(n, u"Sheet1", u"Alpha"), Size(n, u"Alpha", false, 1, 600), Marker(lc_undo, 1),
       Size(n, u"Alpha", true, 2, 3000), Rename(n, u"Data", u"Beta"), Marker(lc_undo, 2), Marker(lc_redo_undo, 1),
       Rename(n, u"Q1 data", u"Q2")},
      {Size(n, u"Sheet1", false, 0, 900, 0), Size(n, u"Sheet1", false, 7, 720), Rename(n, u"sheet1", u"One"),
       Marker(lc_undo, 3), Marker(lc_redo_undo, 2)},
      {Rename(n, u"Data", u"D1"), Rename(n, u"D1", u"D2"), Marker(lc_undo, 1), Rename(n, u"D1", u"D3"),
       Marker(lc_undo, 1), Marker(lc_undo, 1)},
      {Size(n, u"Q1 data", true, 255, 0), Marker(lc_undo, 1), Marker(lc_redo_undo, 1), Marker(lc_undo, 1),
       Marker(lc_redo_undo, 1)},
  };
  for (size_t k = 0; k < scenarios.size(); ++k) {
    SCOPED_TRACE(k);
    Session replayed(WriterJournal(scenarios[k]));
    const std::u16string before = replayed.Text();
    ASSERT_EQ(NO_ERROR, replayed.OpenFile());
    EXPECT_EQ(before, replayed.Text()) << "a replay that succeeds keeps the journal";

    // Without a journal OpenFile is refused, so the workbook is opened by calling the callback
    // itself. This second workbook gets only the commands that InEffect keeps.
    Session direct(u"", false);
    ASSERT_EQ(NO_ERROR, Session::Open(&direct, nullptr, &direct.cmd->workbook));
    const std::string untouched = direct.Dump();
    current_wb_scope scope(direct.cmd->workbook);
    for (const log_cmd& c : InEffect(scenarios[k])) ASSERT_EQ(NO_ERROR, xls_cmd_execute(direct.cmd, &c, nullptr, nullptr));
    EXPECT_EQ(direct.Dump(), replayed.Dump());
    // Two workbooks that both stayed unchanged would also compare equal, so one scenario is
    // checked against known sheet names. "Data" must still be there because its rename was undone.
    if (k == 0) {
      EXPECT_NE(untouched, direct.Dump());
      EXPECT_NE(std::string::npos, direct.Dump().find("sheet 0 'Alpha'\n"));
      EXPECT_NE(std::string::npos, direct.Dump().find("sheet 1 'Data'\n"));
      EXPECT_NE(std::string::npos, direct.Dump().find("sheet 2 'Q2'\n"));
    }
  }
}

struct Stop {
  const char* name;
  std::u16string bad_line;
};

TEST(CmdExecutor, ReplayStopsAtAMissingSheetOrARefusedLineAndCutsThere) {
  Names n;
  const std::u16string good = WriterJournal({Rename(n, u"Sheet1", u"Alpha")});
  // The first line reads well but names no sheet of the workbook; the second lacks its "to" part
  // and the last has a count that is no number. All three must end in the same error and the same
  // cut.
  const Stop cases[] = {
      {"missing sheet", u"rename_sheet from \"Nowhere\" to \"B\"\n"},
      {"refused line", u"rename_sheet from \"Data\"\n"},
      {"undone more than done", u"undo 5\n"},
      {"bad count", u"undo x\n"},
  };
  for (const Stop& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(good + c.bad_line + u"rename_sheet from \"Data\" to \"Late\"\n");
    const BrmResult rc = session.OpenFile();
    if (std::string(c.name) == "undone more than done") {
      // Taking back more than was done leaves no command in effect: nothing is applied, nothing cut.
      EXPECT_EQ(NO_ERROR, rc);
      EXPECT_EQ(std::string::npos, session.Dump().find("Alpha"));
      continue;
    }
    EXPECT_EQ(generalErrUnknownError, rc);
    // The cut takes the bad line and the good one after it, so the journal again matches the
    // workbook.
    EXPECT_EQ(good, session.Text());
    EXPECT_NE(std::string::npos, session.Dump().find("sheet 0 'Alpha'"));
    EXPECT_EQ(std::string::npos, session.Dump().find("Late"));
  }
}

TEST(CmdExecutor, JournalOfAnotherDocumentStartsAfresh) {
  Names n;
  // Both checksums are 0 here, but by_checksum is false, so the differing names alone decide that
  // the journal belongs to another document.
  Session other(WriterJournal({Rename(n, u"Sheet1", u"Alpha")}, u"/docs/other.xls"));
  ASSERT_EQ(NO_ERROR, other.OpenFile());
  EXPECT_EQ(u"open_file name \"/docs/sheets.xls\" checksum 0\n", other.Text());
  EXPECT_EQ(std::string::npos, other.Dump().find("Alpha"));
  // Matched by checksum, the name does not matter.
  journal_test::Journal journal;
  std::u16string name = u"/old/place.xls";
  log_cmd open = Marker(lc_open_file, 0);
  open.open_file = {journal_test::U16(name), 0xCAFEF00Du};
  journal.Append(open);
  log_cmd rename = Rename(n, u"Sheet1", u"Alpha");
  journal.Append(rename);
  Session moved(journal.Text());
  ASSERT_EQ(NO_ERROR, moved.OpenFile(u"/new/place.xls", 0xCAFEF00Du, true));
  EXPECT_NE(std::string::npos, moved.Dump().find("Alpha"));
  Session changed(journal.Text());
  // One more than the recorded checksum is enough to drop the journal's commands.
  ASSERT_EQ(NO_ERROR, changed.OpenFile(u"/new/place.xls", 0xCAFEF00Eu, true));
  EXPECT_EQ(std::string::npos, changed.Dump().find("Alpha"));
  // The checksum is written as a signed 32-bit number: 0xCAFEF00E is 3405705230, and less
  // 4294967296 that gives -889262066.
  EXPECT_EQ(u"open_file name \"/new/place.xls\" checksum -889262066\n", changed.Text());
}

TEST(CmdExecutor, OpenThatFailsKeepsTheJournal) {
  Names n;
  const std::u16string text = WriterJournal({Rename(n, u"Sheet1", u"Alpha")});
  Session session(text);
  // The callback now fails before it opens anything. Its error must come back unchanged and the
  // journal must stay whole, so that the edits can still be replayed by a later open.
  session.open_result = 0x07371732;
  EXPECT_EQ(0x07371732u, session.OpenFile());
  EXPECT_EQ(text, session.Text());
}

TEST(CmdExecutor, LastLineWithoutItsLfIsReplayedAndEnded) {
  Names n;
  std::u16string text = WriterJournal({Rename(n, u"Sheet1", u"Alpha")});
  text.pop_back();
  Session session(text);
  ASSERT_EQ(NO_ERROR, session.OpenFile());
  EXPECT_NE(std::string::npos, session.Dump().find("Alpha"));
  // Opening adds the missing LF; otherwise the next recorded command would run on in the same line
  // and neither could be read back.
  EXPECT_EQ(text + u"\n", session.Text());
  // Declared after the session, the scope ends first, so the workbook is no longer current when
  // the session releases it.
  current_wb_scope scope(session.cmd->workbook);
  const std::u16string name = u"Beta";
  ASSERT_EQ(NO_ERROR, xls_do_rename_sheet(session.cmd, xls_sheet_handle(session.cmd->workbook, 1),
                                          reinterpret_cast<const uint16_t*>(name.c_str())));
  EXPECT_EQ(text + u"\nrename_sheet from \"Data\" to \"Beta\"\n", session.Text());
}

TEST(CmdExecutor, BuildersApplyAndRecord) {
  Session session;
  ASSERT_EQ(NO_ERROR, session.OpenFile());
  current_wb_scope scope(session.cmd->workbook);
  xls_sheet_t* first = xls_sheet_handle(session.cmd->workbook, 0);
  const std::u16string data = u"Data";
  // The second sheet already bears this name. A refused command must leave no line in the journal,
  // or a later replay would stop at it.
  EXPECT_EQ(0x0737170Bu, xls_do_rename_sheet(session.cmd, first, reinterpret_cast<const uint16_t*>(data.c_str())));
  EXPECT_EQ(u"open_file name \"/docs/sheets.xls\" checksum 0\n", session.Text());
  // The old size has to be read before the change, as the journal line expected below contains it.
  const uint32_t old_height = xls_get_row_height(first, 3, nullptr);
  // Of the two sizes, width then height, -1 marks the one to leave alone: this call sets the
  // height of row 3, the next one the width of column 4.
  ASSERT_EQ(NO_ERROR, xls_do_change_cell_size(session.cmd, first, 3, 0, -1, 600, true));
  EXPECT_EQ(600u, xls_get_row_height(first, 3, nullptr));
  EXPECT_TRUE(xls_row_height_is_hard(first, 3));
  const uint32_t old_width = xls_get_col_width(first, 4, nullptr, nullptr);
  ASSERT_EQ(NO_ERROR, xls_do_change_cell_size(session.cmd, first, 0, 4, 2000, -1, false));
  const uint32_t width = xls_get_col_width(first, 4, nullptr, nullptr);
  // Row 4 had a height of its own that was not set by hand: the journal marks it so with bit 15, for
  // undo to give it back without a hard height.
  EXPECT_EQ(u"open_file name \"/docs/sheets.xls\" checksum 0\nchange_cell_size in \"Sheet1\" row 3 from " +
                Wide(std::to_string(old_height | 0x8000)) +
                u" to 600 is_hard_size 1\nchange_cell_size in \"Sheet1\" col 4 from " + Wide(std::to_string(old_width)) +
                u" to 2000 is_hard_size 0\n",
            session.Text());
  // A width need not come back exactly as asked, so 60 either way is allowed, while the journal
  // keeps the 2000 that was asked for.
  EXPECT_NEAR(2000.0, double(width), 60.0);
  // Row 70000 lies beyond the last row, 65535.
  EXPECT_EQ(generalErrInvalidParameter, xls_do_change_cell_size(session.cmd, first, 70000, 0, -1, 600, true));
  // The same journal replayed on a fresh open gives the same workbook.
  const std::string edited = session.Dump();
  Session again(session.Text());
  ASSERT_EQ(NO_ERROR, again.OpenFile());
  EXPECT_EQ(edited, again.Dump());
}

TEST(CmdExecutor, ClipboardMarksAndDocumentChanged) {
  Names n;
  Session session;
  ASSERT_EQ(NO_ERROR, session.OpenFile());
  current_wb_scope scope(session.cmd->workbook);
  EXPECT_EQ(0, xls_was_doc_changed(session.cmd));
  EXPECT_EQ(1, xls_cmd_nothing_to_paste(session.cmd));
  log_cmd copy = Marker(lc_copy, 0);
  copy.clip = {n(u"Data"), xls_orange{0, 0, 1, 1}};
  ASSERT_EQ(NO_ERROR, xls_cmd_record(session.cmd, &copy, nullptr));
  // A copy is recorded and gives something to paste, but does not count as a change to the
  // document; the cut below does.
  EXPECT_EQ(0, xls_was_doc_changed(session.cmd));
  EXPECT_EQ(0, xls_cmd_nothing_to_paste(session.cmd));
  EXPECT_TRUE(session.cmd->copy_pending);
  log_cmd cut = copy;
  cut.kind = lc_cut;
  ASSERT_EQ(NO_ERROR, xls_cmd_record(session.cmd, &cut, nullptr));
  EXPECT_EQ(1, xls_was_doc_changed(session.cmd));
  // A cut takes the place of the pending copy, so just one of the two marks is set.
  EXPECT_TRUE(session.cmd->cut_pending && !session.cmd->copy_pending);
  const std::u16string name = u"/docs/saved.xls";
  // After a save the journal shrinks to one open_file line with the new name and checksum, since
  // the file now holds the edits. That also resets the answer to whether the document changed.
  ASSERT_EQ(NO_ERROR, xls_flash_log_after_save(session.cmd, reinterpret_cast<const uint16_t*>(name.c_str()), 5));
  EXPECT_EQ(u"open_file name \"/docs/saved.xls\" checksum 5\n", session.Text());
  EXPECT_EQ(0, xls_was_doc_changed(session.cmd));
  log_cmd rename = Rename(n, u"Sheet1", u"Alpha");
  ASSERT_EQ(NO_ERROR, xls_cmd_record(session.cmd, &rename, nullptr));
  EXPECT_EQ(1, xls_was_doc_changed(session.cmd));
  xls_cmd_discard(session.cmd);
  EXPECT_EQ(0u, session.cmd->position);
  EXPECT_TRUE(session.journal.bytes.empty());
}

TEST(CmdExecutor, ExecutorKindsAndAnObjectWithoutJournal) {
  Names n;
  Session session(u"", false);
  EXPECT_EQ(nullptr, session.cmd->log);
  EXPECT_EQ(generalErrInvalidParameter, session.OpenFile());
  EXPECT_EQ(generalErrInvalidParameter, xls_flash_log_after_save(session.cmd, n(u"x"), 0));
  ASSERT_EQ(NO_ERROR, Session::Open(&session, nullptr, &session.cmd->workbook));
  current_wb_scope scope(session.cmd->workbook);
  log_cmd rename = Rename(n, u"Sheet1", u"Alpha");
  // Recording also carries the command out, and does so without a journal.
  ASSERT_EQ(NO_ERROR, xls_cmd_record(session.cmd, &rename, nullptr));
  EXPECT_NE(std::string::npos, session.Dump().find("Alpha"));
  EXPECT_EQ(0u, session.cmd->position);
  // The sheet was renamed, yet the answer is 0: without a journal this call can't be used to tell
  // whether there are edits to save.
  EXPECT_EQ(0, xls_was_doc_changed(session.cmd));
  log_cmd undo = Marker(lc_undo, 1);
  // Undo and redo markers are not commands the executor can run by itself; a replay works out
  // their effect beforehand.
  EXPECT_EQ(generalErrUnknownError, xls_cmd_execute(session.cmd, &undo, nullptr, nullptr));
  log_cmd redo = Marker(lc_redo_undo, 1);
  EXPECT_EQ(generalErrUnknownError, xls_cmd_execute(session.cmd, &redo, nullptr, nullptr));
  log_cmd beyond = Marker(lc_kind_count + 3, 0);
  // A kind past the known ones is passed over with NO_ERROR, so success does not prove that
  // something was done.
  EXPECT_EQ(NO_ERROR, xls_cmd_execute(session.cmd, &beyond, nullptr, nullptr));
  log_cmd missing = Size(n, u"Nowhere", false, 1, 300);
  EXPECT_EQ(generalErrUnknownError, xls_cmd_execute(session.cmd, &missing, nullptr, nullptr));
  EXPECT_EQ(generalErrNULLPointer, xls_cmd_execute(nullptr, &missing, nullptr, nullptr));
}

}  // namespace
