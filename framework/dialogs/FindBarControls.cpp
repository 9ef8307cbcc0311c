/*
 * Builds the two text boxes and four buttons of a find bar and routes their signals to slots, most
 * of which a derived bar implements. buildControls has to run before the replace triggers or the
 * text-remembering methods, since those use the boxes unchecked. takeFindText keeps the last
 * search text, which tells a derived bar whether a search is new.
 */
#include "framework/dialogs/FindBarControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/app/TextDomain.h"
#include "framework/dialogs/EditComboBox.h"

namespace {

const int kBoxContentsLength = 45;
const int kButtonHeight = 45;

QPushButton* findBarButton(const char* msgid) {
  auto* made = new QPushButton(translatedText(msgid));
  // The width is left practically open so that the buttons can share the row; only the height is
  // really limited.
  made->setMaximumSize(65535, kButtonHeight);
  return made;
}

EditComboBox* findBarBox() {
  auto* box = new EditComboBox();
  box->setMinimumContentsLength(kBoxContentsLength);
  box->setInputMethodHints(Qt::ImhNoAutoUppercase);
  return box;
}

}  // namespace

FindBarControls::FindBarControls() : QWidget(nullptr), told(std::make_unique<FindMessages>()) {}

FindBarControls::~FindBarControls() = default;

// Destroys the previous object, so references obtained from messages() end here. The replacement
// must not be null, because messages() dereferences it.
void FindBarControls::setMessages(std::unique_ptr<FindMessages> replacement) { told = std::move(replacement); }

void FindBarControls::buildControls() {
  findBox = findBarBox();
  replaceBox = findBarBox();
  QPushButton* const settingsButton = findBarButton("Settings");
  QPushButton* const replaceButton = findBarButton("Replace");
  QPushButton* const replaceAllButton = findBarButton("Replace all");
  QPushButton* const doneButton = findBarButton("Done");

  auto* boxes = new QGridLayout();
  boxes->setSpacing(0);
  boxes->setVerticalSpacing(0);
  boxes->setContentsMargins(5, 0, 30, 0);
  boxes->addWidget(new QLabel(translatedText("Find:")), 0, 0);
  boxes->addWidget(findBox, 0, 1, Qt::AlignLeft);
  boxes->addWidget(new QLabel(translatedText("Replace:")), 1, 0);
  boxes->addWidget(replaceBox, 1, 1, Qt::AlignLeft);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  for (QPushButton* each : {settingsButton, replaceButton, replaceAllButton, doneButton}) {
    buttons->addWidget(each);
  }

  auto* layout = new QVBoxLayout();
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(boxes);
  layout->addLayout(buttons);
  // The widgets were made without a parent; installing the layout makes them children of the bar,
  // which then deletes them.
  setLayout(layout);

  // The settings and find slots are pure virtual here; the connections reach the derived bar's
  // overrides.
  connect(settingsButton, &QPushButton::clicked, this, &FindBarControls::settingsActionSlot);
  connect(replaceButton, &QPushButton::clicked, this, &FindBarControls::replaceActionTrigger);
  connect(replaceAllButton, &QPushButton::clicked, this, &FindBarControls::replaceAllActionTrigger);
  connect(doneButton, &QPushButton::clicked, this, &FindBarControls::closeActionTrigger);
  connect(findBox, &EditComboBox::editCommited, this, &FindBarControls::findActionSlot);
}

// Reads the boxes at the moment of the click, so a find text typed without Return counts too.
void FindBarControls::replaceActionTrigger() { replace(findBox->currentText(), replaceBox->currentText()); }

void FindBarControls::replaceAllActionTrigger() { replaceAll(findBox->currentText(), replaceBox->currentText()); }

void FindBarControls::closeActionTrigger() { emit closeToolbarSignal(); }

// A new text goes to the end of the list, and a listed one keeps its place. The comparison with
// the last search respects case, unlike the list: "total" after "Total" adds no item but returns
// true. An empty text before any search returns false.
bool FindBarControls::takeFindText(const QString& text) {
  rememberText(findBox, text);
  if (text == lastFindText) return false;
  lastFindText = text;
  return true;
}

void FindBarControls::rememberTexts(const QString& findText, const QString& replaceText) {
  rememberText(findBox, findText);
  rememberText(replaceBox, replaceText);
}
