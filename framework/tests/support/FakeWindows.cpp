/*
 * Gives the window handler a factory and document windows that do no real work. The factory hands
 * a new document window a pointer to its own journal and a copy of its answers. From then on the
 * window appends its calls to that journal and returns the scripted codes. The factory must
 * outlive its windows, as even their destructor writes to the journal.
 */
#include "framework/tests/support/FakeWindows.h"

#include <QCloseEvent>
#include <QFileInfo>

namespace officina::test {

FakeDocumentWindow::FakeDocumentWindow(QWidget* parent, WindowJournal* journal, FakeAnswers answers)
    : IDocumentWindow(parent), journal(journal), answers(std::move(answers)) {
  journal->events.append("create");
}

FakeDocumentWindow::~FakeDocumentWindow() { journal->events.append("destroyed"); }

int32_t FakeDocumentWindow::Init() {
  journal->events.append("Init");
  return answers.init;
}

// Only the file's name is journalled, so expected entries don't depend on the folder. The hook
// runs before the result is returned, while the caller is still inside the open.
int32_t FakeDocumentWindow::OpenFileSlot(QString filename) {
  journal->events.append("OpenFileSlot " + QFileInfo(filename).fileName());
  if (answers.whileOpening) {
    answers.whileOpening();
  }
  return answers.open;
}

int32_t FakeDocumentWindow::NewFileSlot() {
  journal->events.append("NewFileSlot");
  return answers.create;
}

void FakeDocumentWindow::CloseFileSlot() { journal->events.append("CloseFileSlot"); }

void FakeDocumentWindow::closeEvent(QCloseEvent* event) {
  journal->events.append(answers.refuseClose ? "close refused" : "close");
  if (answers.refuseClose) {
    // An ignored close event keeps the window open.
    event->ignore();
    return;
  }
  event->accept();
}

const char* const FakeWindowFactory::kFilter = "Excel Files (*.[Xx][Ll][Ss] *.[Xx][Ll][Ss][Xx] *.[Xx][Ll][Ss][Mm])";

DHomeWindow* FakeWindowFactory::createHomeWindow() {
  if (failHomeWindow) {
    return nullptr;
  }
  ++homeWindowsMade;
  auto* home = new DHomeWindow;
  home->setFileFilter(kFilter);
  home->setTitle("Framework test");
  return home;
}

IDocumentWindow* FakeWindowFactory::createDocumentWindow(QWidget* parent) {
  if (failDocumentWindow) {
    journal.events.append("create failed");
    return nullptr;
  }
  lastWindow = new FakeDocumentWindow(parent, &journal, answers);
  return lastWindow;
}

}  // namespace officina::test
