// A window factory and document window that stand in for a program's own: they record what the
// window handler does to them and answer as a test tells them.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "framework/app/DHomeWindow.h"
#include "framework/app/IDocumentWindow.h"
#include "framework/app/IWindowFactory.h"

namespace officina::test {

// What the fake windows were asked, in order ("create", "Init", "OpenFileSlot a.xls", "close",
// "destroyed", ...), shared by every fake window of a factory.
struct WindowJournal {
  QStringList events;
};

struct FakeAnswers {
  int32_t init = 0;
  int32_t open = 0;
  int32_t create = 0;  // for NewFileSlot
  bool refuseClose = false;
  // Run inside OpenFileSlot, after it has been recorded (a test queues taps there).
  std::function<void()> whileOpening;
};

class FakeDocumentWindow : public IDocumentWindow {
  Q_OBJECT

 public:
  FakeDocumentWindow(QWidget* parent, WindowJournal* journal, FakeAnswers answers);
  ~FakeDocumentWindow() override;

  int32_t Init() override;
  osso_context_t* context() const { return ossoContext; }

 public slots:
  int32_t OpenFileSlot(QString filename) override;
  int32_t NewFileSlot() override;
  void CloseFileSlot() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  WindowJournal* journal;
  FakeAnswers answers;
};

class FakeWindowFactory : public IWindowFactory {
 public:
  // The spreadsheet program's filter, so the open dialog offers what the program offers.
  static const char* const kFilter;

  DHomeWindow* createHomeWindow() override;
  IDocumentWindow* createDocumentWindow(QWidget* parent) override;

  WindowJournal journal;
  FakeAnswers answers;
  bool failHomeWindow = false;
  bool failDocumentWindow = false;
  int homeWindowsMade = 0;
  FakeDocumentWindow* lastWindow = nullptr;
};

}  // namespace officina::test
