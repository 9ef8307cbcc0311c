// A document window's questions answered from scripts, for the programs' window tests.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <glib.h>

#include <deque>

#include "framework/app/WindowQuestions.h"
#include "framework/device/libosso.h"
#include "framework/dialogs/FindMessages.h"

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

// Records what a find bar tells and asks ("title: text" for information, the title for a
// question); answers the questions from the list given, No when it is empty.
class RecordedFindMessages : public FindMessages {
 public:
  QStringList shown;
  std::deque<QMessageBox::StandardButton> answers;

  QMessageBox::StandardButton askStartAgain() override;
  QMessageBox::StandardButton askContinuePastSelection() override;
  // Recorded by its question.
  QMessageBox::StandardButton askContinueInView(const QString& question) override;
  void inform(const QString& title, const QString& text) override;

 private:
  QMessageBox::StandardButton answer(const QString& question);
};

// The mail client's compose call as the window tests install it (DOssoHelper::
// setComposeMailFunction): records the first attachment's address in MailedAttachments.
gboolean RecordMail(osso_context_t* context, const gchar* to, const gchar* cc, const gchar* bcc, const gchar* subject,
                    const gchar* body, GSList* attachments);
QStringList& MailedAttachments();

}  // namespace officina::test
