// The mail client's library of the Maemo 5 platform: composing a mail with attachments.
//
// On this system the desktop's mail composer stands in for it: xdg-email is started with each
// attachment's path, detached, with an argument list and never through a shell.
#pragma once

#include <glib.h>

#include "framework/device/libosso.h"

// Opens the mail editor with the attachments, a list of "file://" URIs each followed by the file's
// path as it stands (nothing encoded). TRUE when the composer started; FALSE when an attachment is
// no such URI, or xdg-email cannot be started or reports a failure. The other fields (each may be
// null) are not handed on: no program fills them.
gboolean libmodest_dbus_client_compose_mail(osso_context_t* osso, const gchar* to, const gchar* cc,
                                            const gchar* bcc, const gchar* subject, const gchar* body,
                                            GSList* attachments);
