// The window's clipboard: the engine cuts and copies the selection into two exchange files, its
// own format (which keeps the formatting) and plain UTF-16 text, whose text then goes on the
// system clipboard. Paste takes the engine's own file while the system clipboard still holds what
// this window copied (its text file when the engine wrote nothing in its own format), and
// otherwise the system clipboard's text through the text file.
//
// The exchange files are this window's, made private in the user's working folder.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QtDebug>

#include "framework/app/ClipboardExchange.h"
#include "framework/app/PrivateFolder.h"
#include "framework/bridge/EngineText.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/LtnResults.h"

namespace {

// The engine's clipboard formats.
const uint32_t kPlainText = 0;
const uint32_t kEngineFormat = 1;

}  // namespace

uint32_t LTNWindow::createClipboardFiles() {
  for (QString* name : {&engineClipboardPath, &textClipboardPath}) {
    const int32_t created = createPrivateFile(privateFolder, "LTNC", QString(), name);
    if (created != 0) {
      return static_cast<uint32_t>(created);
    }
  }
  clipboardFiles[0] = ltn_clipboard{kEngineFormat, engineUnits(engineClipboardPath)};
  clipboardFiles[1] = ltn_clipboard{kPlainText, engineUnits(textClipboardPath)};
  return ltnOk;
}

uint32_t LTNWindow::copyExchangeFileToClipboard() {
  return exchangeFileToClipboard(textClipboardPath) ? ltnOk : ltnErrUnknown;
}

uint32_t LTNWindow::copySelection() {
  if (file == nullptr) {
    return ltnErrNullPointer;
  }
  const uint32_t result = file->copy(2, clipboardFiles);
  return result != ltnOk ? result : copyExchangeFileToClipboard();
}

uint32_t LTNWindow::cutSelection() {
  // Before the first layout ends the notice is told; during a later layout nothing happens.
  DLTNFile* laidOut = laidOutFile();
  if (laidOut == nullptr) {
    return ltnOk;
  }
  const uint32_t result = laidOut->cut(2, clipboardFiles);
  return result != ltnOk ? result : copyExchangeFileToClipboard();
}

uint32_t LTNWindow::pasteClipboard() {
  DLTNFile* laidOut = laidOutFile();
  if (laidOut == nullptr) {
    return ltnOk;
  }
  const QString copied = readExchangeFile(textClipboardPath);
  const QString system = QApplication::clipboard()->text(QClipboard::Clipboard);
  if (system.isEmpty() || system == copied) {
    // An engine that wrote no representation of its own for the copy gets its text back.
    const bool ownFormat = QFileInfo(engineClipboardPath).size() > 0;
    return laidOut->paste(&clipboardFiles[ownFormat ? 0 : 1]);
  }
  // Text copied elsewhere: handed to the engine as plain text.
  if (!writeExchangeFile(textClipboardPath, system)) {
    qDebug() << "LTNWindow::pasteClipboard: the text exchange file cannot be written";
    return ltnErrUnknown;
  }
  return laidOut->paste(&clipboardFiles[1]);
}
