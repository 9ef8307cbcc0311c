// The start screen of a program: Open and New buttons, a line, the heading "Recent" and one button
// per recent document, in a scrolled column, and a menu with "Clear recent files", "Settings" and
// "About" (the shared dialogs). It turns taps into openFileSignal and newFileSignal, which the
// window handler serves, and rebuilds its recent list on every change the settings announce.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

#include <cstdint>

#include "framework/app/FrameworkResults.h"

class QAction;
class QPushButton;
class QVBoxLayout;

class DHomeWindow : public QMainWindow {
  Q_OBJECT

 public:
  DHomeWindow();

  // The open dialog's filter, Latin-1.
  void setFileFilter(const char* filter);
  void setTitle(const QString& title);
  void setEngineVersionCallback(EngineVersionFunction callback);
  QString fileFilter() const { return filter; }
  EngineVersionFunction engineVersionCallback() const { return versionCallback; }

  // Builds the screen once, before the window is first shown; 0x07370001 when a widget cannot be
  // made.
  virtual int32_t buildHomeScreen();

  // The italic placeholder of an empty list.
  static QFont recentPlaceholderFont();

 signals:
  void openFileSignal(QString filename);
  void newFileSignal();
  void openUrlSignal(QString url);

 private slots:
  void openFileActionSlot(QString filename);
  void newFileActionSlot();
  void clearRecentFilesSlot();
  // Runs the settings dialog; Save stores its choice in the suite scope.
  void settingsActionSlot();
  void aboutActionSlot();

 public slots:
  // Runs the open dialog from the remembered folder; a chosen file is asked for with
  // openFileSignal, and its folder remembered.
  void openFileActionSlot();
  int32_t updateRecentDocuments();

 private:
  void createMenu();
  QPushButton* makeIconButton(const char* name, const QString& text, const char* iconFile);

  QString filter;
  QString title;
  EngineVersionFunction versionCallback = nullptr;
  QVBoxLayout* recentListLayout = nullptr;
  QPushButton* newButton = nullptr;
  QList<QWidget*> recentWidgets;
  QAction* settingsAction = nullptr;
};
