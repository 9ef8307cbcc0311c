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

FindBarControls buildFindBarControls(QWidget* bar) {
  FindBarControls made;
  made.findBox = findBarBox();
  made.replaceLabel = new QLabel(translatedText("Replace:"));
  made.replaceBox = findBarBox();
  made.replaceButton = findBarButton("Replace");
  made.replaceAllButton = findBarButton("Replace all");
  made.settingsButton = findBarButton("Settings");
  made.doneButton = findBarButton("Done");

  auto* boxes = new QGridLayout();
  boxes->setSpacing(0);
  boxes->setVerticalSpacing(0);
  boxes->setContentsMargins(5, 0, 30, 0);
  boxes->addWidget(new QLabel(translatedText("Find:")), 0, 0);
  boxes->addWidget(made.findBox, 0, 1, Qt::AlignLeft);
  boxes->addWidget(made.replaceLabel, 1, 0);
  boxes->addWidget(made.replaceBox, 1, 1, Qt::AlignLeft);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  for (QPushButton* each : {made.settingsButton, made.replaceButton, made.replaceAllButton, made.doneButton}) {
    buttons->addWidget(each);
  }

  auto* layout = new QVBoxLayout();
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(boxes);
  layout->addLayout(buttons);
  bar->setLayout(layout);
  return made;
}
