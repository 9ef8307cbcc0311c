// Collects Qt's debug output while it lives, for checking the log lines a failure writes.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

// Swaps in its own Qt message handler while it lives and puts the previous one back at the end.
// The handler is a plain function without an object, so the line list and its mutex are static and
// shared by all captures; the mutex lets render threads log while contains() reads.
class LogCapture {
public:
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() {
        // The handler goes back before the list is cleared, so that messages logged later do not
        // reach the next capture.
        qInstallMessageHandler(previous);
        std::lock_guard<std::mutex> hold(lock());
        lines().clear();
    }
    bool contains(const QString& text) const {
        std::lock_guard<std::mutex> hold(lock());
        for (const QString& line : lines()) {
            if (line.contains(text)) return true;
        }
        return false;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        std::lock_guard<std::mutex> hold(lock());
        lines().append(message);
    }
    static std::mutex& lock() {
        static std::mutex mutex;
        return mutex;
    }
    static QStringList& lines() {
        static QStringList list;
        return list;
    }

    QtMessageHandler previous;
};
