// The speaker notes of one slide, in a dialog over the slide view with a document view of its own
// in the notes mode, titled "Slide note:" and the slide's title.
#pragma once

#include <QDialog>

#include <cstdint>

class DLNTRFile;
class DLNTRScrollView;

class LNTRNoteViewDialog : public QDialog {
  Q_OBJECT

 public:
  explicit LNTRNoteViewDialog(QWidget* parent);

  // Builds the dialog's view; 0, or 0x07370001.
  uint32_t createView();
  // Points the view at the slide's notes and titles the dialog; the title read's code (0 without
  // a bridge).
  uint32_t showNote(DLNTRFile* file, int slide);
  void stopRenderingThreads();
  DLNTRScrollView* scrollView() const { return view; }

 private:
  DLNTRScrollView* view = nullptr;
  DLNTRFile* file = nullptr;
};
