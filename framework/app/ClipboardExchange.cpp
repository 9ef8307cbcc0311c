/*
 * Carries text between a file and the system clipboard, with one reader behind both loading
 * functions.
 */
#include "framework/app/ClipboardExchange.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTextStream>

namespace {

bool readExchangeText(const QString& path, QString* text) {
  QFile exchange(path);
  if (!exchange.open(QIODevice::ReadOnly)) {
    return false;
  }
  QTextStream stream(&exchange);
  // Must precede the first read, or the stream would decode with its default codec.
  stream.setCodec("UTF-16LE");
  *text = stream.readAll();
  return true;
}

}  // namespace

bool exchangeFileToClipboard(const QString& path) {
  QString text;
  if (!readExchangeText(path, &text)) {
    return false;
  }
  QApplication::clipboard()->setText(text, QClipboard::Clipboard);
  return true;
}

QString readExchangeFile(const QString& path) {
  QString text;
  // On failure the text simply stays empty.
  readExchangeText(path, &text);
  return text;
}

bool writeExchangeFile(const QString& path, const QString& text) {
  QFile exchange(path);
  if (!exchange.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return false;
  }
  QTextStream stream(&exchange);
  stream.setCodec("UTF-16LE");
  stream.setGenerateByteOrderMark(false);
  stream << text;
  stream.flush();
  // The stream can report success while QFile still holds buffered data, so both results count.
  return stream.status() == QTextStream::Ok && exchange.flush();
}
