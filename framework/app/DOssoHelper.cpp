/*
 * Wraps the device's mail and browser services, turning their answers into framework result codes.
 * Mail attachments go through a replaceable function pointer, while web addresses and mailto
 * requests share one RPC routine.
 */
#include "framework/app/DOssoHelper.h"

#include "framework/app/FrameworkResults.h"
#include "framework/device/ModestDbusClient.h"

namespace {

// One pointer for the whole process: replacing it affects every window until it is set again.
DOssoHelper::ComposeMailFunction composeMail = libmodest_dbus_client_compose_mail;

}  // namespace

// Null restores the mail library's own function, so composeMail is never null when called.
void DOssoHelper::setComposeMailFunction(ComposeMailFunction function) {
  composeMail = function != nullptr ? function : libmodest_dbus_client_compose_mail;
}

int32_t DOssoHelper::sendFileByMail(const QString& path) {
  // The temporary UTF-8 array lives until the call returns, which is long enough because the
  // callee copies the path into its URI.
  return composeMailWithAttachment(ossoContext, path.toUtf8().constData());
}

int32_t DOssoHelper::composeMailWithAttachment(osso_context_t* context, const char* utf8Path) {
  if (context == nullptr || utf8Path == nullptr) {
    return frameworkErrInvalidParameter;
  }
  gchar* uri = g_strconcat("file://", utf8Path, nullptr);
  if (uri == nullptr) {
    return frameworkErrMemory;
  }
  GSList* attachments = g_slist_append(nullptr, uri);
  gboolean opened = composeMail(context, nullptr, nullptr, nullptr, nullptr, nullptr, attachments);
  // Frees only the list's cells, not the string they point to, so the URI needs its own g_free.
  g_slist_free(attachments);
  g_free(uri);
  return opened ? frameworkOk : frameworkPlatformRefused;
}

int32_t DOssoHelper::openUrl(osso_context_t* context, const char* url) {
  if (context == nullptr || url == nullptr) {
    return frameworkErrInvalidParameter;
  }
  if (osso_get_dbus_connection(context) == nullptr) {
    return frameworkPlatformRefused;
  }
  return rpcWithString(context, "osso_browser", "load_url", url);
}

int32_t DOssoHelper::sendMailto(osso_context_t* context, const char* argument) {
  if (context == nullptr || argument == nullptr) {
    return frameworkErrInvalidParameter;
  }
  if (osso_get_dbus_connection(context) == nullptr) {
    return frameworkPlatformRefused;
  }
  return rpcWithString(context, "modest", "mailto", argument);
}

int32_t DOssoHelper::rpcWithString(osso_context_t* context, const char* service, const char* method,
                                   const char* argument) {
  osso_rpc_t reply{};
  if (argument == nullptr) {
    return osso_rpc_run_with_defaults(context, service, method, &reply, DBUS_TYPE_INVALID);
  }
  // The arguments are pairs of type and value, and DBUS_TYPE_INVALID ends the list; leaving it out
  // would make the callee read past the last argument.
  return osso_rpc_run_with_defaults(context, service, method, &reply, DBUS_TYPE_STRING, argument, DBUS_TYPE_INVALID);
}
