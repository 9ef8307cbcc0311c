// What the platform-services layer of this system offers beyond the Maemo library: the way a
// document handed over by the desktop reaches the MIME-open callback, and the switches with which
// tests make initialisation or registration fail.
#pragma once

#include <QByteArrayList>

#include "framework/device/libosso.h"

// Delivers uris as one MIME-open request to the registered callback once the event loop runs.
// A request that finds no callback registered is dropped with a warning.
void ossoStandInQueueMimeOpen(osso_context_t* osso, const QByteArrayList& uris);

// The URI of the document named on a program's command line (its bytes as argv holds them): a
// file:// URI is taken as it stands, anything else is a path, made absolute against the working
// folder and percent-encoded byte for byte. Empty for an empty argument.
QByteArray ossoStandInUriFromArgument(const QByteArray& argument);

// Test switches: osso_initialize returns null, osso_mime_set_cb returns OSSO_ERROR.
void ossoStandInRefuseInitialise(bool refuse);
void ossoStandInRefuseMimeRegistration(bool refuse);
