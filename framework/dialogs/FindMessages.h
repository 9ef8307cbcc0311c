// What the programs' find bars tell and ask their user, in one place, so that a test can answer
// without a modal box. A bar owns one; the default shows Qt's standard boxes without a parent.
#pragma once

#include <QMessageBox>
#include <QString>

class FindMessages {
 public:
  virtual ~FindMessages() = default;

  // "Find completed": Yes starts the search again from the beginning, No leaves it at its end.
  virtual QMessageBox::StandardButton askStartAgain();
  // "Continue find": a search stopped at the end of the selection; Yes searches the rest of the
  // document.
  virtual QMessageBox::StandardButton askContinuePastSelection();
  // "Find completed" with a question of going on in another view (already translated): Yes
  // switches to that view and searches on.
  virtual QMessageBox::StandardButton askContinueInView(const QString& question);
  // An information box with title and text (both already translated) and an OK button.
  virtual void inform(const QString& title, const QString& text);
};

// The translated report of a replace all that replaced count occurrences.
QString replaceAllReport(int count);
