// The program's one gateway to the presentation engine: owns the engine instance of one document
// window and serialises every engine call of the GUI thread and the slide render tasks under one
// recursive mutex (the framework's pthread-based DMutex, which the thread checker sees).
//
// Each operation takes the mutex for its engine calls and returns the engine's result code
// unchanged (0 success). Code that makes several engine calls in a row checks the engine out with
// lockEngine and gives it back with unlockEngine (EngineCheckout does both).
//
// Lock order: the engine mutex, then the facts mutex. The facts of the document file (path, new,
// format, signature) have a mutex of their own, held only to copy them and never while the engine
// is called: painting asks whether a document is open without waiting for a render that holds the
// engine. Nobody calls the bridge while holding another lock of its own (the pixmap cache's mutex
// is released before a task is started and is never taken by a task). Signals are emitted after
// the engine mutex has been released, so no receiver runs with the bridge held; receivers of
// redrawNeeded never wait for a render (they drop pixmaps and repaint).
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/tiles/DMutex.h"
#include "lanternarium-engine/interface/LntrInterface.h"

class QImage;

class DLNTRFile : public QObject {
  Q_OBJECT

 public:
  // Takes ownership of the engine instance (null: a bridge without engine, whose engine operations
  // give 0x07370003); the destructor releases it.
  explicit DLNTRFile(lntr_file_instance engine);
  ~DLNTRFile() override;
  DLNTRFile(const DLNTRFile&) = delete;
  DLNTRFile& operator=(const DLNTRFile&) = delete;

  // Check-out protocol. lockEngine returns the instance with the mutex taken, or null and nothing
  // taken without one. unlockEngine gives one hold back: nothing for a null address, a variable
  // holding another handle, or no hold; the variable is nulled when the last hold goes.
  lntr_file_instance lockEngine();
  void unlockEngine(lntr_file_instance* handle);
  int32_t holdCount() const;

  // Documents. A new document (newFile) lives under its reserved name until saveFileAs: saveFile
  // refuses it with 0x073700FF and writes nothing.
  uint32_t openFile(const QString& path, const QString& password);
  uint32_t newFile(const QString& path, lntr_file_format_type format);
  uint32_t saveFile();
  // To the document's own path: saveFile. Elsewhere: the engine writes the new file and, for a new
  // document, deletes its reserved one.
  uint32_t saveFileAs(const QString& path);
  // Forgets the path; the engine's document stays open until the next open or create.
  void closeFile();
  // *changed is written only on success; a null pointer gives 0 without asking.
  uint32_t isFileChanged(bool* changed);

  // Facts about the document file.
  QString fileName() const;
  bool hasFileName() const;
  QString folderPath() const;
  QString suffix() const;
  bool isNewFile() const;
  lntr_file_format_type format() const;
  lntr_file_signature signature() const;
  // Not writable by this user, or marked for no one to write.
  bool isReadOnly() const;
  // The file's name; for a new document the translated "Presentation", "1." and the suffix.
  QString displayName() const;

  // Renders the slide into the image's own pixels (32 bits a pixel, rows of width * 4 bytes):
  // attaches it as the slide view's buffer, renders, and detaches it on every path, all under one
  // hold of the mutex. An index not below the slide count renders nothing and gives 0x07370004.
  uint32_t renderSlideToBuffer(QImage& image, int32_t slide);
  uint32_t setHighlightColor(const QColor& colour);

  // Slides.
  uint32_t slideCount(int32_t* count);
  // *title is written only on success.
  uint32_t slideTitle(int32_t slide, QString* title);
  uint32_t insertSlide(int32_t index);
  uint32_t duplicateSlide(int32_t index);
  uint32_t deleteSlide(int32_t index);

  // Editing and the selection of the text views.
  uint32_t undo();
  uint32_t redo();
  uint32_t enterControlCharacter(lntr_control_char character, bool shift);
  uint32_t getSelection(lntr_view_mode* mode, int32_t* slide, uint32_t* start, uint32_t* end);
  uint32_t setSelection(lntr_view_mode mode, uint32_t start, uint32_t end);

  // Find and replace (DLNTRFileFind.cpp). A find run searches the slide view (0) or the outline
  // (1) from a slide on; the notes view has none (0x07370004 without asking the engine) and any
  // other view starts nothing (0).
  uint32_t initializeFindReplace(int view, int32_t startSlide, lntr_find_procedure_flags flags);
  uint32_t setFindReplaceParameters(const QString& search, const QString& replacement, lntr_find_replace_flags flags);
  // One step of the run; the views redraw after it, as the selection moves to the hit.
  uint32_t findNext(lntr_find_status* status, lntr_find_result* result);
  uint32_t endFindReplace();

  // The slides in a new order: order[i] is the present index of the slide to stand at i, one
  // entry per slide (0x07370004 for another count, without asking the engine).
  uint32_t setSlideOrder(const std::vector<uint32_t>& order);
  // Attaches the image's own pixels (32 bits a pixel, rows of width * 4 bytes) as the view's
  // buffer; a null image detaches it.
  uint32_t setViewBuffer(lntr_view_mode mode, QImage* image);

 signals:
  // The current slide changed (emitted on the bridge by the window and the slide view).
  void slideChanged(int32_t slide);
  // An engine call changed what the views show.
  void redrawNeeded();

 private:
  using Call = std::function<uint32_t(lntr_file_instance)>;
  // The call under the mutex; without an engine 0x07370003 without calling.
  uint32_t locked(const Call& call);
  // The same, then redrawNeeded after the mutex is released when the call succeeded.
  uint32_t lockedRedraw(const Call& call);
  uint32_t saveFileLocked();
  void setFacts(const QString& path, bool newFile, lntr_file_format_type format, const lntr_file_signature& signature);

  lntr_file_instance mEngine;
  mutable DMutex mMutex{DMutex::Recursive};
  int32_t mHoldCount = 0;
  // Guards the facts below; taken after mMutex, never before it.
  mutable DMutex mFactsMutex;
  QString mPath;
  bool mNewFile = false;
  lntr_file_signature mSignature{0, 0};
  lntr_file_format_type mFormat = LNTR_FORMAT_PPT;
};
