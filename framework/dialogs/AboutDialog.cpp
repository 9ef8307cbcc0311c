/*
 * Builds the About box as one column of centred labels and runs it modally. Each line goes through
 * addLine(), and the engine line is worked out first from the version function the program passes
 * in. showAboutDialog() wraps building, running and deleting, so callers only see the result code.
 */
#include "framework/dialogs/AboutDialog.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <memory>

#include "framework/app/InstalledFolders.h"
#include "framework/app/PlatformUtilities.h"
#include "framework/app/TextDomain.h"

const char AboutDialog::kMakerAddress[] = "https://www.bramvel.com/officina";

namespace {

// The three programs carry the same version and build numbers.
const char kProgramVersion[] = "2.001";
const char kProgramBuild[] = "346";

// The link is drawn white in every state, on the dark dialog.
const char kLinkTemplate[] =
    "<html><head><style type=\"text/css\">a:link { color:#ffffff; }a:visited { color:#ffffff; }"
    "a:active { color:#ffffff; }a:focus { color:#ffffff; }a:hover { color:#ffffff; }</style></head>"
    "<body>%1</body></html>";

// Null is tested first, so engineVersionTexts() is not called without a function. A failed query
// gives the same text as a missing function. The build text is fetched because the call delivers
// both, but only the version is shown.
QString engineLine(EngineVersionFunction version) {
  QString text;
  QString build;
  if (version == nullptr || engineVersionTexts(version, &text, &build) != frameworkOk) {
    return translatedText("<not available>");
  }
  return translatedText("Engine:") + " " + text;
}

QLabel* addLine(QVBoxLayout* layout, QWidget* parent, const QString& text, Qt::TextFormat format) {
  auto* label = new QLabel(text, parent);
  // The format is set explicitly because automatic detection could take text in angle brackets,
  // such as "<not available>", for markup.
  label->setTextFormat(format);
  label->setAlignment(Qt::AlignCenter | Qt::AlignBottom);
  layout->addWidget(label);
  return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent, const QString& title, EngineVersionFunction version) : QDialog(parent) {
  QString engine = engineLine(version);
  auto* layout = new QVBoxLayout(this);
  QLabel* logo = addLine(layout, this, QString(), Qt::PlainText);
  logo->setObjectName("logo");
  logo->setPixmap(QPixmap(iconPath("AboutDialogProductLogo.png")));
  // One arg() call fills all three places in a single pass, so a title that itself contains "%2"
  // is not filled in again.
  addLine(layout, this, QString("%1 %2 (%3)").arg(title, kProgramVersion, kProgramBuild), Qt::PlainText);
  addLine(layout, this, engine, Qt::PlainText);
  addLine(layout, this, translatedText("Copyright Bramvel. All rights reserved."), Qt::PlainText);
  // A single arg() replaces both %1 marks, so the address serves as target and as visible text.
  QString anchor = QString("<a href=\"%1\">%1</a>").arg(kMakerAddress);
  QLabel* link = addLine(layout, this, QString(kLinkTemplate).arg(anchor), Qt::RichText);
  link->setObjectName("link");
  // Lets the label open the address itself; otherwise it would only emit linkActivated().
  link->setOpenExternalLinks(true);
  setWindowTitle(translatedText("About"));
  setModal(true);
}

// Closes the box with result 1, the value of QDialog::Accepted, which exec() then returns.
void AboutDialog::doneSlot() { done(1); }

int showAboutDialog(QWidget* parent, const QString& title, EngineVersionFunction version) {
  auto dialog = std::make_unique<AboutDialog>(parent, title, version);
  return dialog->exec();
}
