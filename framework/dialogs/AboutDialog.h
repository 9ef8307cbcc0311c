// The About box every program shows from its home window and its document window: the product
// logo, the program's name and version, its engine's version, a notice and the maker's web page.
#pragma once

#include <QDialog>
#include <QString>

#include "framework/app/FrameworkResults.h"

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  // title: the program's translated name; version: its engine's version function (may be null,
  // which shows as an engine version not available).
  AboutDialog(QWidget* parent, const QString& title, EngineVersionFunction version);

  // The address the link line opens in the system browser.
  static const char kMakerAddress[];

 public slots:
  void doneSlot();
};

// Builds the About box, runs it modally and deletes it; the dialog's result.
int showAboutDialog(QWidget* parent, const QString& title, EngineVersionFunction version);
