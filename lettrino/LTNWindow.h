// The word-processing program's document window: one document, laid out by the engine and shown in
// the tiled document view.
//
// The window owns the engine bridge of its document and the view's prototype tile. Opening a
// document closes what the window held, opens the file through the bridge (asking for a password
// when the file is protected), lays the main text out at the view's width and shows its tiles.
// A failed open tells the user the word engine's message and returns the code, upon which the
// framework deletes the window.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "framework/app/IDocumentWindow.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino/ViewModePagination.h"

class DLTNFile;
class DLTNScrollViewPane;
class DLTNTile;
class PasswordDialog;
class QCloseEvent;
class WindowQuestions;

class LTNWindow : public IDocumentWindow {
  Q_OBJECT

 public:
  explicit LTNWindow(QWidget* parent);
  ~LTNWindow() override;

  int32_t Init() override;

  DLTNFile* documentFile() const { return file.get(); }
  DLTNScrollViewPane* viewPane() const { return view; }
  // The folder of this user's working files.
  QString workingFolder() const { return privateFolder; }
  // The width the document is laid out to: the view's width without its vertical scroll bar.
  int32_t contentWidth() const;
  // The view's height, scroll bars included.
  int32_t visibleHeight() const;
  // Takes ownership; the window asks its user through it from now on.
  void setQuestions(std::unique_ptr<WindowQuestions> questions);

 public slots:
  int32_t OpenFileSlot(QString filename) override;
  int32_t NewFileSlot() override;
  void CloseFileSlot() override;
  void tryPasswordSlot(const QString& password, int32_t* result);
  void filenameChangedSlot(QString path);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  uint32_t createEngineFile();
  void buildViews();
  // The password question of an open: its outcome, 0x0737000A when the user cancels.
  uint32_t askPassword(const QString& path);
  // Lays the main text out at the view's width and shows it; the pagination record becomes the
  // bridge's current one.
  uint32_t paginate();
  // The engine's part of it, under the bridge: *height is the laid-out height.
  uint32_t layOutMainText(int32_t* height);
  void releasePagination();
  // A document is open: lay it out and show it; a failure is told and closes the document.
  uint32_t documentOpened(uint32_t result, const char* road);

  std::unique_ptr<WindowQuestions> questions;
  std::unique_ptr<DLTNFile> file;
  std::unique_ptr<DLTNTile> prototypeTile;
  DLTNScrollViewPane* view = nullptr;
  PasswordDialog* passwordDialog = nullptr;
  ViewModePagination mainText;
  QString privateFolder;
};
