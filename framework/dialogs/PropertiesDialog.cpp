/*
 * Collects the document's author, comments and creation date from the subclass first and builds
 * the widgets after that, so a failing request returns with the dialog untouched. Text fields take
 * two calls, one for the length and one for the units, while size and modification date come from
 * the file itself. The finished grid sits in a scroll area. The layout is installed on the dialog,
 * and a widget takes one layout, so buildContents is for one call per dialog.
 */
#include "framework/dialogs/PropertiesDialog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

#include <iterator>
#include <new>
#include <vector>

#include "framework/app/FrameworkResults.h"
#include "framework/app/HandedText.h"
#include "framework/app/SizeText.h"
#include "framework/app/TextDomain.h"

namespace {

QString longDate(const QDateTime& time) {
  return time.isValid() ? QLocale::system().toString(time, QLocale::LongFormat) : QString();
}

}  // namespace

PropertiesDialog::PropertiesDialog(QWidget* parent) : QDialog(parent) {}

void PropertiesDialog::doneSlot() { done(1); }

// Leaves text unchanged when a request fails; on success it is replaced or emptied.
int32_t PropertiesDialog::fieldString(int field, QString* text) {
  int needed = 0;
  int32_t result = getFieldString(field, nullptr, 0, &needed);
  if (result != frameworkOk) {
    return result;
  }
  // A length the document cannot mean (none, negative, absurd) reads as no such property.
  if (!handedTextLengthUsable(needed)) {
    text->clear();
    return frameworkOk;
  }
  std::vector<ushort> units;
  try {
    // The length counts the terminating zero, so a five-letter author needs 6 units. They start as
    // zeros, so a unit the subclass leaves alone holds no garbage.
    units.resize(static_cast<size_t>(needed));
  } catch (const std::bad_alloc&) {
    return frameworkErrMemory;
  }
  int filled = needed;
  result = getFieldString(field, units.data(), needed, &filled);
  if (result != frameworkOk) {
    return result;
  }
  *text = handedText(units.data(), units.size());
  return frameworkOk;
}

int32_t PropertiesDialog::buildContents(const QString& path, const QString& typeText, const QString& name) {
  QFileInfo file(path);
  QString author;
  QString comments;
  uint createdSeconds = 0;
  int32_t result = fieldString(FieldAuthor, &author);
  if (result == frameworkOk) {
    result = fieldString(FieldComments, &comments);
  }
  if (result == frameworkOk) {
    result = getFieldDate(FieldCreated, &createdSeconds);
  }
  if (result != frameworkOk) {
    return result;
  }
  QString created;
  // 0 leaves the row blank instead of showing the first day of 1970.
  if (createdSeconds != 0) {
    created = longDate(QDateTime::fromSecsSinceEpoch(createdSeconds, Qt::LocalTime));
  }
  // A file that does not exist has an invalid time, which longDate turns into an empty text.
  QString modified = longDate(file.lastModified());
  setWindowTitle(translatedText("Document Properties"));

  struct Row {
    const char* title;
    QString value;
  };
  const Row rows[] = {{"Name", name},
                      {"Author", author},
                      {"Size", sizeText(file.size())},
                      {"Type", typeText},
                      {"Date Created", created},
                      {"Date Modified", modified},
                      {"Comments", comments}};
  // Index of the Comments entry in rows; it has to move with that entry.
  const int commentsRow = 6;

  auto* contents = new QWidget;
  auto* grid = new QGridLayout(contents);
  for (int row = 0; row < static_cast<int>(std::size(rows)); ++row) {
    auto* title = new QLabel(translatedText(rows[row].title), contents);
    // Document text is shown as it stands, never as markup.
    auto* value = new QLabel(rows[row].value, contents);
    value->setTextFormat(Qt::PlainText);
    if (row == commentsRow) {
      value->setWordWrap(true);
      // Wrapped comments can be many lines tall, so their title stays at the top instead of
      // centring beside them.
      grid->addWidget(title, row, 0, Qt::AlignTop);
    } else {
      grid->addWidget(title, row, 0);
    }
    grid->addWidget(value, row, 1);
  }
  auto* scrollArea = new QScrollArea(this);
  // The scroll area takes ownership of contents, which had no parent until here.
  scrollArea->setWidget(contents);
  scrollArea->setWidgetResizable(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scrollArea);
  return frameworkOk;
}
