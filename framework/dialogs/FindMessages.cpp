/*
 * Shows the find bars' questions and notices as modal Qt boxes, each call returning only once the
 * user has answered, and words the result of a replace all.
 */
#include "framework/dialogs/FindMessages.h"

#include "framework/app/TextDomain.h"

// Yes is the default button, so pressing Return starts over from the beginning.
QMessageBox::StandardButton FindMessages::askStartAgain() {
  return QMessageBox::question(
      nullptr, translatedText("Find completed"),
      translatedText("Text not found.  Do you want to start searching from the beginning of the document?"),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

// NoButton leaves the choice of default button to Qt.
QMessageBox::StandardButton FindMessages::askContinuePastSelection() {
  return QMessageBox::question(nullptr, translatedText("Continue find"),
                               translatedText("End of selection reached. Continue searching document?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
}

QMessageBox::StandardButton FindMessages::askContinueInView(const QString& question) {
  return QMessageBox::question(nullptr, translatedText("Find completed"), question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::NoButton);
}

void FindMessages::inform(const QString& title, const QString& text) {
  QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
}

QString replaceAllReport(int count) {
  if (count == 0) {
    return translatedText("No text to replace");
  }
  if (count == 1) {
    return translatedText("1 occurrence was replaced.");
  }
  // The count goes in after translation, so a translation may place it anywhere in the sentence;
  // 12 gives "12 occurrences were replaced."
  return translatedText("%1 occurrences were replaced.").arg(count);
}
