/*
 * Holds helpers that keep no state between calls. The shortcut functions build on each other: a
 * pressed key and a menu text both become a QKeySequence, and matchesMnemonic compares the two.
 * The version functions do the same: engineVersionTexts runs the two-call exchange with the
 * engine, and engineVersionNumbers parses its text.
 */
#include "framework/app/PlatformUtilities.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>

#include <new>
#include <vector>

#include "framework/app/HandedText.h"
#include "framework/app/InstalledFolders.h"
#include "framework/app/TextDomain.h"

int askSaveAsForReadOnlyFile(QWidget* parent) {
  QMessageBox box(QMessageBox::Question, translatedText("Read only file"),
                  translatedText("This file is read only.  You must save your changes into a new file."),
                  QMessageBox::NoButton, parent);
  box.addButton(translatedText("Save as"), QMessageBox::AcceptRole);
  box.addButton(translatedText("Cancel"), QMessageBox::RejectRole);
  box.exec();
  // No button is recorded when the box ends without one being chosen, hence the null test below.
  QAbstractButton* clicked = box.clickedButton();
  return clicked != nullptr ? box.buttonRole(clicked) : QMessageBox::InvalidRole;
}

QString defaultDocumentsFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (QDir(documents).exists()) {
    return documents;
  }
  QString device = documentsFallbackFolder();
  if (QDir(device).exists()) {
    return device;
  }
  // Neither folder exists. The path is returned whatever mkpath answers, so the caller may still
  // meet a missing folder.
  QDir().mkpath(documents);
  return documents;
}

QKeySequence mnemonicShortcut(const QString& menuText) {
  QString key;
  int mark = menuText.indexOf('&');
  // A "&" at the very end has no character after it and leaves key empty. For "Undo&Z", mark is 4
  // and the size 6, so key becomes "Z".
  if (mark >= 0 && mark + 1 < menuText.size()) {
    // The whole character: a letter outside the basic plane takes two code units.
    int length = menuText.at(mark + 1).isHighSurrogate() && mark + 2 < menuText.size() ? 2 : 1;
    key = menuText.mid(mark + 1, length);
  }
  return QKeySequence::fromString("Ctrl+" + key, QKeySequence::PortableText);
}

QKeySequence pressedKeys(const QKeyEvent* event) {
  // Key and modifiers share one integer. With the keypad bit left in, Ctrl+5 typed on the keypad
  // would not equal a plain Ctrl+5.
  return QKeySequence(static_cast<int>(event->key() | (event->modifiers() & ~Qt::KeypadModifier)));
}

bool matchesMnemonic(const QKeySequence& pressed, const char* menuText) {
  return pressed.matches(mnemonicShortcut(QString::fromUtf8(menuText))) == QKeySequence::ExactMatch;
}

void processPendingEvents() {
  // Without a dispatcher in this thread the loop does not run at all.
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // Bounded, so that a source that is always ready cannot keep the caller here for ever.
  for (int round = 0; round < 1000 && dispatcher != nullptr && dispatcher->hasPendingEvents(); ++round) {
    // Handlers run here may post further events, which is why hasPendingEvents is asked again
    // before each round.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

int32_t engineVersionTexts(EngineVersionFunction version, QString* versionText, QString* buildText) {
  if (version == nullptr || versionText == nullptr || buildText == nullptr) {
    return frameworkErrInvalidParameter;
  }
  uint32_t needed = 0;
  uint32_t buildNeeded = 0;
  // The null buffers with capacity 0 ask only for the two lengths.
  uint32_t result = version(nullptr, 0, &needed, nullptr, 0, &buildNeeded);
  if (result != 0) {
    return static_cast<int32_t>(result);
  }
  // uint32_t lengths read as the engine's signed ones: "negative" is as unusable as too long.
  if (!handedTextLengthUsable(static_cast<int32_t>(needed)) ||
      !handedTextLengthUsable(static_cast<int32_t>(buildNeeded))) {
    return frameworkErrMemory;
  }
  std::vector<uint16_t> text;
  std::vector<uint16_t> build;
  // Even an accepted length can fail to allocate; the exception becomes a result code here and
  // does not reach the caller.
  try {
    text.resize(needed);
    build.resize(buildNeeded);
  } catch (const std::bad_alloc&) {
    return frameworkErrMemory;
  }
  // The engine may rewrite both lengths in this call, so the texts are read below by the vectors'
  // own sizes. The output strings are written only after this call succeeds.
  result = version(text.data(), needed, &needed, build.data(), buildNeeded, &buildNeeded);
  if (result != 0) {
    return static_cast<int32_t>(result);
  }
  *versionText = handedText(text.data(), text.size());
  *buildText = handedText(build.data(), build.size());
  return frameworkOk;
}

int32_t engineVersionNumbers(EngineVersionFunction version, int* major, int* minor) {
  if (version == nullptr || major == nullptr || minor == nullptr) {
    return frameworkErrInvalidParameter;
  }
  QString text;
  QString build;
  int32_t result = engineVersionTexts(version, &text, &build);
  if (result != frameworkOk) {
    return result;
  }
  // value() gives an empty string past the end of the list and toInt() gives 0 for text that is no
  // number, so "7" yields 7 and 0.
  QStringList parts = text.split('.');
  *major = parts.value(0).toInt();
  *minor = parts.value(1).toInt();
  return frameworkOk;
}
