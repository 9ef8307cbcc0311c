// The traffic controller of a program: makes the home window, makes a document window for every
// open or new request (after asking every open one to close, so one document shows at a time),
// wires it up, and takes it down again when it cannot initialise or open.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

#include "framework/device/libosso.h"

class DHomeWindow;
class IDocumentWindow;
class IWindowFactory;

class DWindowHandler : public QObject {
  Q_OBJECT

 public:
  // The factory is borrowed and outlives the handler.
  explicit DWindowHandler(IWindowFactory* factory);
  // Deletes the home window, and with it every document window still open.
  ~DWindowHandler() override;

  // The context is borrowed; every document window gets it.
  void setOssoContext(osso_context_t* context) { ossoContext = context; }

  // Makes the home window on first use and shows it.
  int32_t ShowHomeWindow();
  // Asks every document window to close and opens filename in a new one (the MIME-open road).
  int32_t ShowDocumentWindow(QString filename);

  // Null until ShowHomeWindow first makes it.
  DHomeWindow* currentHomeWindow() const { return homeWindow; }

 signals:
  void closeAllChildWindowsSignal();

 private slots:
  int32_t fileOpenSlot(QString filename);
  int32_t fileNewSlot();
  void openUrlSlot(QString url);
  void redrawHomeWindow(QObject* ignored);

 private:
  void connectDocumentWindow(IDocumentWindow* window);
  // Connects, marks and shows a new window, then runs Init and start on it; a failure deletes
  // the window.
  int32_t startDocumentWindow(IDocumentWindow* window, const std::function<int32_t()>& start);

  IWindowFactory* factory;
  DHomeWindow* homeWindow = nullptr;
  osso_context_t* ossoContext = nullptr;
};
