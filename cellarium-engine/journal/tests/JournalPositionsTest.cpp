#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JournalTestSupport.h"

namespace {

using journal_test::Journal;

// A journal of these lines and the byte position where each starts (the last entry is the end).
struct Lines {
  std::u16string text;
  std::vector<uint32_t> starts;
  explicit Lines(const std::vector<std::u16string>& lines) {
    for (const std::u16string& line : lines) {
      starts.push_back(static_cast<uint32_t>(text.size() * 2));
      text += line + u"\n";
    }
    starts.push_back(static_cast<uint32_t>(text.size() * 2));
  }
};

const std::u16string kO = u"open_file name \"d\" checksum 0";
const std::u16string kA = u"rename_sheet from \"a\" to \"b\"";
const std::u16string kB = u"rename_sheet from \"b\" to \"c\"";
const std::u16string kC = u"rename_sheet from \"b\" to \"d\"";

TEST(JournalPositions, WorkedExample) {
  const Lines lines({kO, kA, kB, u"undo", kC});
  Journal journal(lines.text);
  const auto& at = lines.starts;
  uint32_t found = 0;
  uint32_t second = 0;
  // Undo at the end finds C.
  ASSERT_EQ(NO_ERROR, xls_backward_find_first_command_at_higher_stage(journal.log, at[5], &found));
  EXPECT_EQ(at[4], found);
  // Replay from A: A, then C (B was taken back), then the end.
  ASSERT_EQ(NO_ERROR, xls_forward_find_rightmost_command_at_same_stage(journal.log, at[1], &found, &second));
  EXPECT_EQ(at[1], found);
  ASSERT_EQ(NO_ERROR, xls_forward_find_rightmost_command_at_same_stage(journal.log, at[2], &found, &second));
  EXPECT_EQ(at[4], found);
  ASSERT_EQ(NO_ERROR, xls_forward_find_rightmost_command_at_same_stage(journal.log, at[5], &found, &second));
  EXPECT_EQ(at[5], found);
  EXPECT_EQ(at[5], second);
  // With C undone too, redo from C: the search reports the end and C as the second position.
  const Lines redo({kO, kA, kB, u"undo", kC, u"undo"});
  Journal again(redo.text);
  ASSERT_EQ(NO_ERROR, xls_forward_find_rightmost_command_at_same_stage(again.log, redo.starts[4], &found, &second));
  EXPECT_EQ(redo.starts[6], found);
  EXPECT_EQ(redo.starts[4], second);
}

TEST(JournalPositions, LineClasses) {
  struct Case {
    const char16_t* line;
    BrmResult rc;
    bool undo, redo, clipboard;
    uint32_t count;
  };
  const Case cases[] = {
      {u"undo\n", NO_ERROR, true, false, false, 1},
      {u"undo 3\n", NO_ERROR, true, false, false, 3},
      {u"redo_undo 12\n", NO_ERROR, false, true, false, 12},
      {u"undo", NO_ERROR, true, false, false, 1},
      {u"undo 0\n", generalErrUnknownError},
      {u"undo x\n", generalErrUnknownError},
      {u"undo \n", generalErrUnknownError},
      {u"undo 1 \n", generalErrUnknownError},
      {u"undo 99999999999\n", generalErrUnknownError},
      {u"undo 1234567890123456789012345678\n", generalErrUnknownError},
      {u"undone \"x\"\n", NO_ERROR, false, false, false, 1},
      {u"copy2 from \"S\" \"A1\"\n", NO_ERROR, false, false, true, 1},
      {u"cut2 from \"S\" \"A1\"\n", NO_ERROR, false, false, true, 1},
      {u"open_file name \"d\" checksum 0\n", NO_ERROR, false, false, false, 1},
  };
  for (const Case& c : cases) {
    Journal journal(c.line);
    log_line_class line{};
    ASSERT_EQ(c.rc, xls_log_classify_line(journal.log, 0, &line));
    if (c.rc != NO_ERROR) continue;
    EXPECT_EQ(c.undo, line.undo);
    EXPECT_EQ(c.redo, line.redo);
    EXPECT_EQ(c.clipboard, line.clipboard);
    EXPECT_EQ(c.count, line.count);
  }
}

TEST(JournalPositions, EdgeCases) {
  const Lines only({kO});
  Journal single(only.text);
  uint32_t found = 99;
  // The backward search from the end of a journal of one open_file line reports that line.
  ASSERT_EQ(NO_ERROR, xls_backward_find_first_command_at_higher_stage(single.log, only.starts[1], &found));
  EXPECT_EQ(0u, found);

  const Lines lines({kO, u"copy2 from \"S\" \"A1\"", kA, u"redo_undo 2", kB});
  Journal journal(lines.text);
  const auto& at = lines.starts;
  uint32_t pos = at[2];
  ASSERT_EQ(NO_ERROR, xls_get_previous_pos(journal.log, &pos));
  EXPECT_EQ(at[1], pos);
  pos = at[1];
  ASSERT_EQ(NO_ERROR, xls_get_previous_pos(journal.log, &pos));
  EXPECT_EQ(0u, pos);
  pos = 0;
  EXPECT_EQ(generalErrUnknownError, xls_get_previous_pos(journal.log, &pos));
  EXPECT_EQ(0u, pos);
  pos = at[4];
  ASSERT_EQ(NO_ERROR, xls_get_next_pos(journal.log, &pos));
  EXPECT_EQ(at[5], pos);
  EXPECT_EQ(vfileErrEOF, xls_get_next_pos(journal.log, &pos));
  EXPECT_EQ(at[5], pos);
  // A copy line steps +1 but is never the command found.
  uint32_t second = 0;
  ASSERT_EQ(NO_ERROR, xls_forward_find_rightmost_command_at_same_stage(journal.log, at[1], &found, &second));
  EXPECT_EQ(at[1], found);  // nothing at the stage of the copy line: the search stays at its start
  EXPECT_EQ(at[5], second);
  EXPECT_EQ(at[5], xls_get_eof_pos(journal.log));
  EXPECT_EQ(0u, xls_get_eof_pos(nullptr));
  ASSERT_EQ(NO_ERROR, xls_log_discard(journal.log, at[2]));
  EXPECT_EQ(at[2], journal.file.bytes.size());
  EXPECT_EQ(NO_ERROR, xls_log_discard(nullptr, 0));
}

TEST(JournalPositions, MoreUndoneThanDoneReportsTheEnd) {
  const Lines lines({kO, kA, u"undo 3"});
  Journal journal(lines.text);
  uint32_t found = 0, second = 0;
  ASSERT_EQ(NO_ERROR, xls_forward_find_rightmost_command_at_same_stage(journal.log, lines.starts[1], &found, &second));
  EXPECT_EQ(lines.starts[3], found);
  EXPECT_EQ(lines.starts[1], second);
}

}  // namespace
