/*
 * Builds a dialog of three buttons whose slots all end in choose(), which reports the location and
 * closes the dialog. buildButtons() has to run before the dialog is shown, as the constructor adds
 * no widgets.
 */
#include "lettrino/GoToDialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <new>

#include "framework/app/TextDomain.h"
#include "lettrino/LtnResults.h"

GoToDialog::GoToDialog(QWidget* parent) : QDialog(parent) {}

uint32_t GoToDialog::buildButtons() {
  auto* layout = new (std::nothrow) QVBoxLayout();
  auto* top = new (std::nothrow) QPushButton(translatedText("Top"));
  auto* middle = new (std::nothrow) QPushButton(translatedText("Middle"));
  auto* bottom = new (std::nothrow) QPushButton(translatedText("Bottom"));
  if (layout == nullptr || top == nullptr || middle == nullptr || bottom == nullptr) {
    // None of the four has a parent yet, so each must be deleted here; deleting a null pointer
    // does nothing.
    delete layout;
    delete top;
    delete middle;
    delete bottom;
    return ltnErrMemory;
  }
  layout->addWidget(top);
  layout->addWidget(middle);
  layout->addWidget(bottom);
  connect(top, &QPushButton::clicked, this, &GoToDialog::TopButtonPressed);
  connect(middle, &QPushButton::clicked, this, &GoToDialog::MiddleButtonPressed);
  connect(bottom, &QPushButton::clicked, this, &GoToDialog::BottomButtonPressed);
  // From here the dialog owns the layout and the buttons.
  setLayout(layout);
  setWindowTitle(translatedText("Go to"));
  return ltnOk;
}

void GoToDialog::TopButtonPressed() { choose(Top); }

void GoToDialog::MiddleButtonPressed() { choose(Middle); }

void GoToDialog::BottomButtonPressed() { choose(Bottom); }

void GoToDialog::choose(GoToLocation location) {
  // Emitted before done(), so directly connected slots finish before the dialog closes with result
  // 1, QDialog::Accepted.
  emit GoToSignal(location);
  done(1);
}
