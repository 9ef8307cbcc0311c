// A document window's questions answered from scripts, for the programs' window tests.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>

#include "framework/app/WindowQuestions.h"

namespace officina::test {

// The next scripted answer; a question without one fails the test and gets none.
template <typename T>
T NextAnswer(std::deque<T>& answers, const char* question, T none) {
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << question;
    return none;
  }
  T answer = answers.front();
  answers.pop_front();
  return answer;
}

// Answers the window's questions in the order given; records what was asked. A question without a
// scripted answer fails the test and answers Cancel, No or "".
class ScriptedQuestions : public WindowQuestions {
 public:
  std::deque<QMessageBox::StandardButton> unsavedAnswers;
  std::deque<QMessageBox::StandardButton> overwriteAnswers;
  std::deque<QMessageBox::StandardButton> sendAnswers;
  std::deque<int> readOnlyAnswers;
  std::deque<QString> fileNames;
  QStringList asked;
  QStringList proposals;

  QMessageBox::StandardButton unsavedChanges(QWidget*) override;
  QMessageBox::StandardButton overwrite(QWidget*, const QString& path) override;
  QMessageBox::StandardButton saveBeforeSending(QWidget*) override;
  int readOnlySaveAs(QWidget*) override;
  QString saveFileName(QWidget*, const QString& proposal) override;
};

}  // namespace officina::test
