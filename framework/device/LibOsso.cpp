#include "framework/device/libosso.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtDebug>

#include <cstdarg>
#include <new>
#include <string>
#include <vector>

#include "framework/device/OssoStandIn.h"

struct osso_af_context_t {
  std::string application;
  std::string version;
  osso_mime_cb_f* mimeCallback = nullptr;
  void* mimeData = nullptr;
  // Parent of the queued MIME-open deliveries: a delivery still queued when the context goes
  // away goes with it.
  QObject courier;
};

namespace {

bool refuseInitialise = false;
bool refuseMimeRegistration = false;

void deliverMimeOpen(osso_context_t* osso, const QByteArrayList& uris) {
  if (osso->mimeCallback == nullptr) {
    qWarning() << "osso: MIME-open request without a registered callback dropped";
    return;
  }
  // The callback takes mutable strings, so it gets pointers into these copies. They stay valid
  // only until it returns.
  std::vector<QByteArray> copies(uris.begin(), uris.end());
  std::vector<char*> argv;
  for (QByteArray& uri : copies) {
    argv.push_back(uri.data());
  }
  // The closing null is not counted: two URIs give a count of 2 and three entries.
  argv.push_back(nullptr);
  osso->mimeCallback(osso->mimeData, static_cast<int>(copies.size()), argv.data());
}

// The browser service of the device: web addresses open in the desktop's browser. Other schemes
// are refused, since a document's link must not start arbitrary handlers.
osso_return_t loadUrlInBrowser(const char* url) {
  QUrl parsed = QUrl::fromEncoded(QByteArray(url), QUrl::StrictMode);
  QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || (scheme != "http" && scheme != "https")) {
    return OSSO_INVALID;
  }
  return QDesktopServices::openUrl(parsed) ? OSSO_OK : OSSO_ERROR;
}

osso_return_t callOverSessionBus(const char* service, const char* method, const QVariantList& arguments) {
  // The service "osso_browser" becomes the name com.nokia.osso_browser, used for both bus name and
  // interface, and the path /com/nokia/osso_browser.
  QString name = QString("com.nokia.") + QString::fromUtf8(service);
  QString path = QString("/com/nokia/") + QString::fromUtf8(service);
  QDBusMessage call = QDBusMessage::createMethodCall(name, path, name, QString::fromUtf8(method));
  call.setArguments(arguments);
  // Blocks until the reply or a timeout; only success or failure is kept from the reply.
  QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  return reply.type() == QDBusMessage::ErrorMessage ? OSSO_RPC_ERROR : OSSO_OK;
}

}  // namespace

osso_context_t* osso_initialize(const char* application, const char* version, int, void*) {
  if (application == nullptr || version == nullptr || refuseInitialise) {
    qWarning() << "osso_initialize refused";
    return nullptr;
  }
  osso_context_t* osso = new (std::nothrow) osso_context_t;
  if (osso == nullptr) {
    return nullptr;
  }
  osso->application = application;
  osso->version = version;
  qDebug() << "osso_initialize" << application << version;
  return osso;
}

void osso_deinitialize(osso_context_t* osso) {
  qDebug() << "osso_deinitialize";
  delete osso;
}

osso_return_t osso_mime_set_cb(osso_context_t* osso, osso_mime_cb_f* callback, void* data) {
  if (osso == nullptr || callback == nullptr) {
    return OSSO_INVALID;
  }
  if (refuseMimeRegistration) {
    qWarning() << "osso_mime_set_cb refused";
    return OSSO_ERROR;
  }
  osso->mimeCallback = callback;
  osso->mimeData = data;
  qDebug() << "osso_mime_set_cb";
  return OSSO_OK;
}

osso_return_t osso_mime_unset_cb(osso_context_t* osso) {
  if (osso == nullptr) {
    return OSSO_INVALID;
  }
  // A delivery still queued looks the callback up when it runs, so after this it is dropped.
  osso->mimeCallback = nullptr;
  osso->mimeData = nullptr;
  qDebug() << "osso_mime_unset_cb";
  return OSSO_OK;
}

void* osso_get_dbus_connection(osso_context_t* osso) {
  if (osso == nullptr || QCoreApplication::instance() == nullptr) {
    return nullptr;
  }
  // The bus is an opaque handle for the callers; they only test it for null.
  return QDBusConnection::sessionBus().isConnected() ? static_cast<void*>(osso) : nullptr;
}

osso_return_t osso_rpc_run_with_defaults(osso_context_t* osso, const char* service, const char* method,
                                         osso_rpc_t* retval, int argument_type, ...) {
  if (osso == nullptr || service == nullptr || method == nullptr) {
    return OSSO_INVALID;
  }
  QVariantList arguments;
  std::va_list rest;
  va_start(rest, argument_type);
  // The arguments come as pairs of type and value, closed by DBUS_TYPE_INVALID; without that end
  // marker the loop would read past them.
  for (int type = argument_type; type != DBUS_TYPE_INVALID; type = va_arg(rest, int)) {
    // A value of another type could not be stepped over correctly, so the whole call is refused
    // before anything is sent.
    if (type != DBUS_TYPE_STRING) {
      va_end(rest);
      return OSSO_INVALID;
    }
    const char* text = va_arg(rest, const char*);
    arguments.append(QString::fromUtf8(text != nullptr ? text : ""));
  }
  va_end(rest);
  if (retval != nullptr) {
    // No value is handed back, even on success.
    retval->type = DBUS_TYPE_INVALID;
  }
  // Browser requests need the session bus too, since this test comes before the choice of route.
  if (osso_get_dbus_connection(osso) == nullptr) {
    return OSSO_ERROR;
  }
  if (std::string(service) == "osso_browser" && std::string(method) == "load_url" && arguments.size() == 1) {
    return loadUrlInBrowser(arguments.front().toString().toUtf8().constData());
  }
  return callOverSessionBus(service, method, arguments);
}

void ossoStandInQueueMimeOpen(osso_context_t* osso, const QByteArrayList& uris) {
  if (osso == nullptr || uris.isEmpty()) {
    return;
  }
  // The list is captured by value because the caller's may be gone when the event loop runs this.
  QMetaObject::invokeMethod(
      &osso->courier, [osso, uris] { deliverMimeOpen(osso, uris); }, Qt::QueuedConnection);
}

QByteArray ossoStandInUriFromArgument(const QByteArray& argument) {
  if (argument.isEmpty()) {
    return QByteArray();
  }
  if (argument.startsWith("file://")) {
    return argument;
  }
  QByteArray path = argument;
  if (!path.startsWith('/')) {
    std::vector<char> folder(4096);
    // Fails when the folder is gone or its path does not fit the buffer; the result is then empty.
    if (getcwd(folder.data(), folder.size()) == nullptr) {
      return QByteArray();
    }
    QByteArray base(folder.data());
    // In the root folder the base already ends in a slash, so none is added.
    path = base + (base.endsWith('/') ? "" : "/") + path;
  }
  return "file://" + path.toPercentEncoding("/");
}

void ossoStandInRefuseInitialise(bool refuse) { refuseInitialise = refuse; }

void ossoStandInRefuseMimeRegistration(bool refuse) { refuseMimeRegistration = refuse; }
