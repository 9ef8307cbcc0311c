// A document window's toolbar whose buttons open popups of further buttons: it makes and runs the
// popup over the button that opened it, keeps it while it is open so its buttons can close it,
// offers the save popup (save and save as), and lets no button show a tooltip. The programs'
// toolbars add their own buttons and popups.
#pragma once

#include <QToolBar>

#include <vector>

class DToolBarPopup;
class QAction;
class QPushButton;

class PopupToolBar : public QToolBar {
  Q_OBJECT

 public:
  PopupToolBar();

  // The popup open now (null when none): its buttons close it.
  DToolBarPopup* openPopup() const { return popup; }

  // A tooltip event of a watched button is swallowed; every other event goes on.
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void savePopupSignal();
  void saveSignal();
  void saveAsSignal();

 public slots:
  // The popup of save and save as over the save action's button.
  void savePopupSlot();
  void saveSlot();
  void saveAsSlot();

 protected:
  // Adds the "Save" action, which opens the save popup, and returns it.
  QAction* addSaveAction();
  // Watches the buttons of every action added so far for tooltips.
  void watchButtons();
  // A popup over the action's button (at x 0 without one) holding buttons in row 0, sized to them.
  void makePopup(QAction* over, const std::vector<QPushButton*>& buttons);
  // Shows the made popup until one of its buttons or the user closes it, then drops it.
  void runPopup();
  // The popup goes once it has closed, with the buttons inside it.
  void dropPopup();
  // Closes the open popup, if any.
  void acceptPopup();

 private:
  DToolBarPopup* popup = nullptr;
  QAction* saveAction = nullptr;
};
