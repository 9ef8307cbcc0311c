// What the programs' find-and-replace bars share: "Find:" and its box, "Replace:" and its box, then
// the buttons Settings, Replace, Replace all and Done in one row, wired to the bar's slots; the
// boxes' lists of texts used; the last text searched for; and the messages the bar tells and asks
// its user through. Each program's bar runs its engine's search in the slots it overrides.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "framework/dialogs/FindMessages.h"

class EditComboBox;

class FindBarControls : public QWidget {
  Q_OBJECT

 public:
  FindBarControls();
  ~FindBarControls() override;

  // Builds the controls and wires them; once, after construction.
  void buildControls();

  // Takes ownership; the bar tells and asks its user through it from now on.
  void setMessages(std::unique_ptr<FindMessages> replacement);

  // The last text searched for (empty before the first search).
  QString searchText() const { return lastFindText; }
  EditComboBox* findComboBox() const { return findBox; }
  EditComboBox* replaceComboBox() const { return replaceBox; }

  // Replaces the match the search stands on and goes on to the next.
  virtual void replace(const QString& findText, const QString& replaceText) = 0;
  // Replaces every match of the bar's scope and reports the count.
  virtual void replaceAll(const QString& findText, const QString& replaceText) = 0;

 signals:
  // Done: the window hides the bar.
  void closeToolbarSignal();

 public slots:
  // Return in the find box: one search step for text.
  virtual void findActionSlot(const QString& text) = 0;
  // Settings: the program's search settings dialog.
  virtual void settingsActionSlot() = 0;
  // Replace and Replace all, with the boxes' current texts.
  void replaceActionTrigger();
  void replaceAllActionTrigger();
  void closeActionTrigger();

 protected:
  // Puts text at the top of the find box's list; whether it differs from the last text searched
  // for, which it becomes.
  bool takeFindText(const QString& text);
  // Puts both texts at the top of their boxes' lists.
  void rememberTexts(const QString& findText, const QString& replaceText);
  FindMessages& messages() const { return *told; }

 private:
  EditComboBox* findBox = nullptr;
  EditComboBox* replaceBox = nullptr;
  QString lastFindText;
  std::unique_ptr<FindMessages> told;
};
