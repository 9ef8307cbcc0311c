#include "framework/device/ModestDbusClient.h"

#include <QtDebug>

gboolean libmodest_dbus_client_compose_mail(osso_context_t*, const gchar*, const gchar*, const gchar*,
                                            const gchar*, const gchar*, GSList*) {
  qWarning() << "libmodest_dbus_client_compose_mail: there is no mail client on this system";
  return FALSE;
}
