// The presentation window's find bar: "Find:", a box that remembers the texts searched for while
// the window is open, and "Done". It searches the slide view or the outline through the bridge's
// find run, moves the slide view to each hit, and asks how to go on when a view is searched
// through; going on in the other view asks the window to switch views, which points the bar at
// the new view, and the search goes on there.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "framework/dialogs/FindMessages.h"

class DLNTRFile;
class EditComboBox;

class LNTRFindToolbar : public QWidget {
  Q_OBJECT

 public:
  // The bridge is not owned.
  LNTRFindToolbar(DLNTRFile* file, QWidget* parent);
  ~LNTRFindToolbar() override;

  // Builds the widgets; once, after construction.
  void setupUi();
  // Takes ownership; the bar asks its user through it from now on.
  void setMessages(std::unique_ptr<FindMessages> replacement);

  // The Find command: the box takes the focus and a find run starts.
  void focusAndStartSearch();
  // The view searched (0 slide, 1 outline, 2 notes) and the slide a new find run starts from.
  void setSearchView(int view, int startSlide);
  // Ends any find run and starts one for the view and slide with the search text; a failure to
  // start is returned.
  uint32_t startSearch();
  // The question after a find step of that status: Yes searches on.
  QMessageBox::StandardButton askToContinue(int status);

  EditComboBox* comboBox() const { return combo; }
  QString searchedText() const { return searchText; }
  int searchedView() const { return searchView; }

 signals:
  void closeToolbarSignal();
  void slideChanged(int32_t slide);
  void searchInOutlineViewFinished();
  void searchInSlideViewFinished();

 public slots:
  // Done: the find run ends and the window hides the bar.
  void closeActionTrigger();
  // Return in the box: one find step for the text (the same text goes on with the run).
  void findActionSlot(const QString& text);

 private:
  DLNTRFile* file;
  QString searchText;
  EditComboBox* combo = nullptr;
  int searchView = 1;
  int startSlide = 0;
  int findFlags = 0;
  std::unique_ptr<FindMessages> messages;
};
