// The base of every program's document window. The window handler creates it through the
// program's factory, then calls Init once and OpenFileSlot or NewFileSlot; a non-zero result makes
// the handler delete the window at once (the window tells its user first). The window closes
// itself on close() (the handler sets delete-on-close) and asks for other documents only through
// its signals, so that one document is shown at a time.
#pragma once

#include <QMainWindow>
#include <QString>

#include <cstdint>

#include "framework/app/DOssoHelper.h"

class IDocumentWindow : public QMainWindow, public DOssoHelper {
  Q_OBJECT

 public:
  explicit IDocumentWindow(QWidget* parent);
  ~IDocumentWindow() override;

  // Builds what the window needs (engine instance, bridge, views, menus); 0 when it is usable.
  virtual int32_t Init() = 0;

 signals:
  // The user asked, inside the window, for another document or a new one.
  void openFileSignal();
  void newFileSignal();
  // A web address for the device's browser (a link in the document).
  void openUrlSignal(const QString& url);

 public slots:
  virtual int32_t OpenFileSlot(QString filename) = 0;
  virtual int32_t NewFileSlot() = 0;
  // The framework never calls it; the windows close their document from their destructors.
  virtual void CloseFileSlot() = 0;
};
