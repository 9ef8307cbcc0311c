// A window lets its document go unasked only when the change check says it is unchanged.
#include <QMessageBox>

#include <gtest/gtest.h>

#include "framework/app/UnsavedChanges.h"
#include "framework/tests/support/ScriptedQuestions.h"

namespace {

// One row of the decision: written is what the save callback answers, goes the verdict expected,
// and saves how often the callback must have run.
struct GateCase {
  const char* name;
  bool checked;
  bool changed;
  // No answer: the question must not be asked.
  QMessageBox::StandardButton answer;
  bool written;
  bool goes;
  int saves;
};

TEST(UnsavedChanges, TheQuestionDecidesAndAFailedCheckAsks) {
  const GateCase cases[] = {
      {"unchanged", true, false, QMessageBox::NoButton, false, true, 0},
      {"changed, discarded", true, true, QMessageBox::Discard, false, true, 0},
      {"changed, cancelled", true, true, QMessageBox::Cancel, false, false, 0},
      {"changed, saved", true, true, QMessageBox::Save, true, true, 1},
      {"changed, the save failed or was cancelled", true, true, QMessageBox::Save, false, false, 1},
      {"the check failed, cancelled", false, false, QMessageBox::Cancel, false, false, 0},
      {"the check failed, discarded", false, false, QMessageBox::Discard, false, true, 0},
  };
  for (const GateCase& c : cases) {
    officina::test::ScriptedQuestions questions;
    // NoButton rows leave the script empty; the other rows queue exactly one answer.
    if (c.answer != QMessageBox::NoButton) questions.unsavedAnswers.push_back(c.answer);
    int saves = 0;
    // The callback stands in for the real save. In the row where the save failed it runs once and
    // returns false, so the document must stay although Save was chosen.
    const bool goes = mayLetDocumentGo(nullptr, &questions, c.checked, c.changed, [&] {
      ++saves;
      return c.written;
    });
    EXPECT_EQ(c.goes, goes) << c.name;
    EXPECT_EQ(c.saves, saves) << c.name;
    // The queued answer has to be used up, or the verdict came about without it.
    EXPECT_TRUE(questions.unsavedAnswers.empty()) << c.name << ": the question was not asked";
  }
}

}  // namespace
