// The mail client's library of the Maemo 5 platform: composing a mail with attachments.
//
// This system has no such mail client, so the call refuses: it reports that no editor opened.
#pragma once

#include <glib.h>

#include "framework/device/libosso.h"

// Opens the mail editor with the given fields (each may be null) and the attachments, a list of
// "file://" URIs. TRUE when the editor opened.
gboolean libmodest_dbus_client_compose_mail(osso_context_t* osso, const gchar* to, const gchar* cc,
                                            const gchar* bcc, const gchar* subject, const gchar* body,
                                            GSList* attachments);
