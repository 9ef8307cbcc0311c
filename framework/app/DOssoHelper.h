// The platform services a document window uses: sending its document as a mail attachment and
// opening a web address in the device's browser. Every document window is one (IDocumentWindow).
#pragma once

#include <glib.h>

#include <QString>

#include <cstdint>

#include "framework/device/libosso.h"

class DOssoHelper {
 public:
  // The mail client library's compose call; tests replace it to see what it is handed.
  typedef gboolean (*ComposeMailFunction)(osso_context_t* osso, const gchar* to, const gchar* cc, const gchar* bcc,
                                          const gchar* subject, const gchar* body, GSList* attachments);

  // The context is borrowed from the window handler.
  void setOssoContext(osso_context_t* context) { ossoContext = context; }

  // Opens the mail editor with the document at path attached.
  int32_t sendFileByMail(const QString& path);

  // 0 when the mail editor opened with "file://" and utf8Path attached (the path's bytes as they
  // are); 0x07370004 for a null argument, 0x07370001 when the URI cannot be made, −2 when the mail
  // client refuses.
  static int32_t composeMailWithAttachment(osso_context_t* context, const char* utf8Path);
  // Asks the browser to load url: 0x07370004 for a null argument, −2 without a D-Bus connection,
  // else the RPC's result.
  static int32_t openUrl(osso_context_t* context, const char* url);
  // Asks the mail client to compose to a mailto: address (no program calls it).
  static int32_t sendMailto(osso_context_t* context, const char* argument);
  // One RPC call with one string argument, or none when argument is null; waits for the reply.
  static int32_t rpcWithString(osso_context_t* context, const char* service, const char* method,
                               const char* argument);

  static void setComposeMailFunction(ComposeMailFunction function);

 protected:
  osso_context_t* ossoContext = nullptr;
};
