// What a program supplies to the framework: its home window and its document windows. The
// program's main owns the factory; the window handler borrows it.
#pragma once

class DHomeWindow;
class IDocumentWindow;
class QWidget;

class IWindowFactory {
 public:
  // A new home window without parent, with the program's file filter, title and engine-version
  // function set, not built and not shown; null when it cannot be made. The caller owns it.
  virtual DHomeWindow* createHomeWindow() = 0;
  // A new document window of the program, a child of parent, neither shown nor initialised; null
  // when it cannot be made.
  virtual IDocumentWindow* createDocumentWindow(QWidget* parent) = 0;

 protected:
  ~IWindowFactory() = default;
};
