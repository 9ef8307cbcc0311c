#include "framework/device/ModestDbusClient.h"

#include <QByteArrayList>
#include <QtDebug>

#include <cstring>

#include "framework/device/DetachedProgram.h"

namespace {

const char kFileScheme[] = "file://";
// How long the composer has to report a failure before it counts as started.
const int kComposerWait = 3000;

}  // namespace

gboolean libmodest_dbus_client_compose_mail(osso_context_t*, const gchar*, const gchar*, const gchar*,
                                            const gchar*, const gchar*, GSList* attachments) {
  QByteArrayList arguments;
  for (GSList* item = attachments; item != nullptr; item = item->next) {
    const char* uri = static_cast<const char*>(item->data);
    const size_t prefix = std::strlen(kFileScheme);
    if (uri == nullptr || std::strncmp(uri, kFileScheme, prefix) != 0 || uri[prefix] != '/') {
      qWarning() << "libmodest_dbus_client_compose_mail: an attachment that is no file:// path";
      return FALSE;
    }
    // The path is the URI's rest as it stands: the caller put the raw bytes behind the scheme.
    arguments << QByteArray("--attach") << QByteArray(uri + prefix);
  }
  if (arguments.isEmpty()) {
    qWarning() << "libmodest_dbus_client_compose_mail: nothing to attach";
    return FALSE;
  }
  return startDetachedProgram("xdg-email", arguments, kComposerWait) ? TRUE : FALSE;
}
