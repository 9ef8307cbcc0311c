// What every framework test program shares: one QApplication on the offscreen platform, with the
// settings, HOME and documents folders inside the build tree.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

class QApplication;

namespace officina::test {

// The process's application, made on first use. Before it is made, QT_QPA_PLATFORM defaults to
// "offscreen", HOME and XDG_CONFIG_HOME point at a private folder of the build tree, and
// OFFICINA_ICON_DIR at the pictures drawn into the build tree.
QApplication* FrameworkApplication();

// Empties the program scope and the suite scope of the settings.
void ClearFrameworkSettings();

// The build tree's folder of the framework test program (test-tmp/<name>), made on first use.
QString FrameworkScratchDir();

// The texts of the information boxes shown so far; the boxes are closed.
QStringList TakeInformationBoxes();

// Runs the event loop until done() holds or milliseconds have passed; done()'s last answer.
bool WaitUntil(const std::function<bool()>& done, int milliseconds);

// While it lives, takes the desktop's opening of the schemes' addresses and records them instead
// (no browser or mail program is started).
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  explicit UrlRecorder(const QStringList& schemes);
  ~UrlRecorder() override;
  UrlRecorder(const UrlRecorder&) = delete;
  UrlRecorder& operator=(const UrlRecorder&) = delete;

  std::vector<std::string> opened;

 public slots:
  void open(const QUrl& url);

 private:
  QStringList handled;
};

}  // namespace officina::test
