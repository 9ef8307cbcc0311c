/*
 * Builds the start screen and keeps its recent list in step with the settings. buildHomeScreen
 * lays out one column, a fixed head followed by the recent entries and a stretch, and
 * updateRecentDocuments replaces just the entries, both during the build and on later rebuilds.
 * Nothing is opened here: the slots run a dialog or take a path from a recent button, then emit a
 * signal for the receiver to act on. Title, filter and version callback are plain stored values,
 * read when a dialog or the build needs them.
 */
#include "framework/app/DHomeWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtDebug>

#include <new>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/DRecentDocumentButton.h"
#include "framework/app/InstalledFolders.h"
#include "framework/app/PlatformUtilities.h"
#include "framework/app/TextDomain.h"
#include "framework/dialogs/AboutDialog.h"
#include "framework/dialogs/DSettingsDialog.h"

namespace {

// The list's fixed head: Open, New, the line and the heading; entries follow.
const int kFirstEntry = 4;
const int kIconSize = 75;

}  // namespace

DHomeWindow::DHomeWindow() : QMainWindow(nullptr, Qt::WindowFlags()) {}

void DHomeWindow::setFileFilter(const char* fileFilter) { filter = QString::fromLatin1(fileFilter); }

// Call this before buildHomeScreen, which copies the title to the window once; the About dialog
// reads the stored value each time it opens.
void DHomeWindow::setTitle(const QString& windowTitle) { title = windowTitle; }

void DHomeWindow::setEngineVersionCallback(EngineVersionFunction callback) { versionCallback = callback; }

QFont DHomeWindow::recentPlaceholderFont() { return QFont("Sans", 16, 50, true); }

// The button comes back without a parent; adding it to a layout that is installed on a widget
// gives it one. Icon and label are children of the button, so they are deleted with it.
QPushButton* DHomeWindow::makeIconButton(const char* name, const QString& text, const char* iconFile) {
  auto* button = new (std::nothrow) QPushButton;
  if (button == nullptr) {
    return nullptr;
  }
  button->setObjectName(name);
  auto* grid = new QGridLayout(button);
  auto* icon = new QLabel(button);
  icon->setPixmap(QPixmap(iconPath(iconFile)).scaled(kIconSize, kIconSize));
  auto* label = new QLabel(text, button);
  // Plain text keeps QLabel from guessing that a translation containing angle brackets is rich
  // text.
  label->setTextFormat(Qt::PlainText);
  grid->addWidget(icon, 0, 0, Qt::AlignRight);
  grid->addWidget(label, 0, 1, Qt::AlignLeft);
  // QPushButton computes its size hint from its own text and icon, both unset here, and ignores
  // the grid inside it. The height is therefore set by hand: with a top margin of 9 it is 75 + 2 *
  // 9 = 93.
  button->setMinimumHeight(kIconSize + 2 * grid->contentsMargins().top());
  return button;
}

int32_t DHomeWindow::buildHomeScreen() {
  auto* central = new (std::nothrow) QWidget(this);
  auto* centralLayout = central != nullptr ? new (std::nothrow) QVBoxLayout(central) : nullptr;
  auto* content = central != nullptr ? new (std::nothrow) QWidget(central) : nullptr;
  auto* heading = new (std::nothrow) QLabel(translatedText("Recent"));
  // The heading has no parent yet and is deleted by itself; deleting central takes its layout and
  // content along. Deleting a null pointer does nothing, so one branch serves whichever allocation
  // failed.
  if (central == nullptr || centralLayout == nullptr || content == nullptr || heading == nullptr) {
    delete heading;
    delete central;
    return frameworkErrMemory;
  }
  heading->setObjectName("recentHeading");
  setWindowTitle(title);
  createMenu();

  auto* scrollArea = new QScrollArea(central);
  scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  central->setMinimumWidth(width());
  content->setMinimumWidth(width());
  for (QWidget* widget : {static_cast<QWidget*>(scrollArea), central, content}) {
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  centralLayout->addWidget(scrollArea);
  // updateRecentDocuments does nothing while this pointer is null, so it must be set before the
  // first fill below.
  recentListLayout = new QVBoxLayout(content);

  QPushButton* openButton = makeIconButton("openButton", translatedText("Open"), "HomeScreenOpenFileIcon.png");
  newButton = makeIconButton("newButton", translatedText("New"), "HomeScreenNewFileIcon.png");
  if (openButton == nullptr || newButton == nullptr) {
    delete openButton;
    delete heading;
    return frameworkErrMemory;
  }
  auto* separator = new QFrame;
  separator->setFrameShape(QFrame::HLine);
  // These four calls fill indexes 0 to 3, the number kFirstEntry stands for. A widget added to or
  // taken from this head needs the constant changed too, or entries land among the fixed widgets.
  recentListLayout->addWidget(openButton);
  recentListLayout->addWidget(newButton);
  recentListLayout->addWidget(separator);
  recentListLayout->addWidget(heading);

  scrollArea->setWidget(content);
  // Lets the scroll area resize content as the list grows or shrinks; otherwise content would keep
  // the size it had when it was handed over.
  scrollArea->setWidgetResizable(true);
  setCentralWidget(central);

  int32_t result = updateRecentDocuments();
  if (result != frameworkOk) {
    return result;
  }
  // Takes the spare height below the entries. It stays last on every rebuild because entries are
  // inserted from index 4: with three of them at 4, 5 and 6, the stretch moves to 7.
  recentListLayout->addStretch();
  // Queued: the tap returns to the event loop, and the button repaints, before the request runs.
  connect(openButton, &QPushButton::clicked, this, qOverload<>(&DHomeWindow::openFileActionSlot),
          Qt::QueuedConnection);
  connect(newButton, &QPushButton::clicked, this, &DHomeWindow::newFileActionSlot, Qt::QueuedConnection);
  return frameworkOk;
}

void DHomeWindow::createMenu() {
  auto* bar = new QMenuBar;
  setMenuBar(bar);
  QAction* clear = bar->addAction(translatedText("Clear recent files"));
  // The window becomes the owner instead of the bar; changing an action's parent does not take it
  // out of the bar.
  clear->setParent(this);
  connect(clear, &QAction::triggered, this, &DHomeWindow::clearRecentFilesSlot);
  settingsAction = bar->addAction(translatedText("Settings"));
  settingsAction->setParent(this);
  connect(settingsAction, &QAction::triggered, this, &DHomeWindow::settingsActionSlot);
  QAction* about = bar->addAction(translatedText("About"));
  about->setParent(this);
  connect(about, &QAction::triggered, this, &DHomeWindow::aboutActionSlot);
}

void DHomeWindow::settingsActionSlot() {
  DSettingsDialog dialog;
  if (dialog.exec() == QDialog::Accepted) {
    DApplicationSettings::instance()->setCommonInt(DSettingsDialog::kNewFileTypeKey, dialog.newFileType());
  }
}

void DHomeWindow::aboutActionSlot() { showAboutDialog(this, title, versionCallback); }

// Discards every entry widget and makes new ones from the settings, newest first. recentWidgets
// holds exactly the widgets made here, placeholder included, so the fixed head is never touched.
int32_t DHomeWindow::updateRecentDocuments() {
  DApplicationSettings* settings = DApplicationSettings::instance();
  int count = settings->recentDocsCount();
  qDebug() << "DHomeWindow::updateRecentDocuments() entered";
  if (recentListLayout == nullptr) {
    return frameworkOk;
  }
  // Later: the list is rebuilt from inside a recent button's own click.
  for (QWidget* widget : recentWidgets) {
    recentListLayout->removeWidget(widget);
    // Deletion waits for the event loop, so without hiding, the old widget would stay on screen
    // over the new entries until then.
    widget->hide();
    widget->deleteLater();
  }
  recentWidgets.clear();
  if (count == 0) {
    auto* placeholder = new (std::nothrow) QLabel(translatedText("No recent documents"));
    if (placeholder == nullptr) {
      return frameworkErrMemory;
    }
    placeholder->setObjectName("recentPlaceholder");
    placeholder->setFont(recentPlaceholderFont());
    recentListLayout->insertWidget(kFirstEntry, placeholder, 0, Qt::AlignTop);
    recentWidgets.append(placeholder);
    return frameworkOk;
  }
  for (int n = 0; n < count; ++n) {
    QString path = QFileInfo(settings->recentDocument(n)).filePath();
    auto* button = new (std::nothrow) DRecentDocumentButton(path);
    if (button == nullptr) {
      return frameworkErrMemory;
    }
    connect(button, &DRecentDocumentButton::recentDocumentClicked, this,
            qOverload<QString>(&DHomeWindow::openFileActionSlot));
    // Entry 0, the newest, goes to index 4 directly under the heading, entry 1 to index 5, and so
    // on.
    recentListLayout->insertWidget(kFirstEntry + n, button, 0, Qt::AlignTop);
    recentWidgets.append(button);
  }
  return frameworkOk;
}

void DHomeWindow::openFileActionSlot() {
  DApplicationSettings* settings = DApplicationSettings::instance();
  QString path = QFileDialog::getOpenFileName(this, translatedText("Open file"), settings->currentDirectory(), filter);
  // A cancelled dialog returns a null string; then neither a signal goes out nor the remembered
  // folder changes.
  if (path.isNull()) {
    return;
  }
  processPendingEvents();
  emit openFileSignal(path);
  // The signal reports no result, so the folder is remembered even when the document fails to
  // open. Choosing /docs/a.doc stores /docs.
  settings->setCurrentDirectory(QFileInfo(path).absolutePath());
}

void DHomeWindow::openFileActionSlot(QString filename) { emit openFileSignal(filename); }

void DHomeWindow::newFileActionSlot() { emit newFileSignal(); }

// The list on screen is not changed here; it is rebuilt when the settings emit
// recentDocumentsChangedSignal.
void DHomeWindow::clearRecentFilesSlot() { DApplicationSettings::instance()->clearRecentDocuments(); }
