/*
 * Answers a window's and a find bar's questions without showing a dialog, and records mail instead
 * of sending it. A question is first noted in a list, then the front answer is taken from a queue,
 * so answers are used up in the order the test queued them. With an empty queue, ScriptedQuestions
 * fails the test, while RecordedFindMessages quietly answers No.
 */
#include "framework/tests/support/ScriptedQuestions.h"

namespace officina::test {

QMessageBox::StandardButton ScriptedQuestions::unsavedChanges(QWidget*) {
  asked << "Unsaved changes";
  return NextAnswer(unsavedAnswers, "Unsaved changes", QMessageBox::Cancel);
}

QMessageBox::StandardButton ScriptedQuestions::overwrite(QWidget*, const QString& path) {
  asked << "File already exists: " + path;
  return NextAnswer(overwriteAnswers, "File already exists", QMessageBox::No);
}

QMessageBox::StandardButton ScriptedQuestions::saveBeforeSending(QWidget*) {
  asked << "Save changes";
  return NextAnswer(sendAnswers, "Save changes", QMessageBox::No);
}

int ScriptedQuestions::readOnlySaveAs(QWidget*) {
  asked << "Read only file";
  // The cast makes the fallback an int like the queue's entries, as NextAnswer deduces one type
  // from both.
  return NextAnswer(readOnlyAnswers, "Read only file", static_cast<int>(QMessageBox::RejectRole));
}

QString ScriptedQuestions::saveFileName(QWidget*, const QString& proposal) {
  asked << "Save as";
  proposals << proposal;
  return NextAnswer(fileNames, "Save as", QString());
}

QMessageBox::StandardButton RecordedFindMessages::answer(const QString& question) {
  shown << question;
  if (answers.empty()) return QMessageBox::No;
  QMessageBox::StandardButton given = answers.front();
  answers.pop_front();
  return given;
}

QMessageBox::StandardButton RecordedFindMessages::askStartAgain() { return answer("Find completed"); }

QMessageBox::StandardButton RecordedFindMessages::askContinuePastSelection() { return answer("Continue find"); }

QMessageBox::StandardButton RecordedFindMessages::askContinueInView(const QString& question) {
  return answer(question);
}

void RecordedFindMessages::inform(const QString& title, const QString& text) { shown << title + ": " + text; }

QStringList& MailedAttachments() {
  // Lives for the whole process, so entries stay until a test clears them.
  static QStringList attachments;
  return attachments;
}

// The callback has no parameter for a test's own object, hence the shared list.
gboolean RecordMail(osso_context_t*, const gchar*, const gchar*, const gchar*, const gchar*, const gchar*,
                    GSList* attachments) {
  MailedAttachments() << QString::fromUtf8(static_cast<const char*>(attachments->data));
  return TRUE;
}

}  // namespace officina::test
