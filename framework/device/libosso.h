// The application-services library of the Maemo 5 platform, as far as the programs use it:
// initialisation, the MIME-open callback through which the file manager hands over documents,
// and RPC calls to other services.
//
// On this system it is a small layer of our own. There is no platform service to register with,
// so initialisation always succeeds (unless a test asks it not to), MIME-open requests come from
// the program's command line (see OssoStandIn.h), and RPC goes over the session bus when there is
// one; without a session bus the context has no D-Bus connection.
#pragma once

#include <cstdint>

struct osso_af_context_t;
typedef struct osso_af_context_t osso_context_t;

typedef enum {
  OSSO_OK = 0,
  OSSO_ERROR = -1,
  OSSO_INVALID = -2,
  OSSO_RPC_ERROR = -3,
  OSSO_ERROR_NAME = -4,
} osso_return_t;

// The D-Bus type codes the RPC arguments are tagged with.
enum : int {
  DBUS_TYPE_INVALID = 0,
  DBUS_TYPE_STRING = 115,  // 's'
};

// The reply of an RPC call; the programs pass a zeroed one and never read it.
typedef struct {
  int type;
  union {
    uint32_t u;
    int32_t i;
    int b;
    double d;
    const char* s;
  } value;
} osso_rpc_t;

// data is the pointer given at registration; argv holds argc URIs.
typedef void(osso_mime_cb_f)(void* data, int argc, char** argv);

// Null when the platform refuses the application. activation and context are accepted for the
// platform's signature; the callbacks always arrive on the Qt event loop of the main thread.
osso_context_t* osso_initialize(const char* application, const char* version, int activation, void* context);
void osso_deinitialize(osso_context_t* osso);

osso_return_t osso_mime_set_cb(osso_context_t* osso, osso_mime_cb_f* callback, void* data);
osso_return_t osso_mime_unset_cb(osso_context_t* osso);

// The context's session-bus connection, or null when there is no session bus.
void* osso_get_dbus_connection(osso_context_t* osso);

// Calls method of service with the arguments that follow argument_type: pairs of a type code and a
// value, ended by DBUS_TYPE_INVALID. Only string arguments are supported. Waits for the reply.
osso_return_t osso_rpc_run_with_defaults(osso_context_t* osso, const char* service, const char* method,
                                         osso_rpc_t* retval, int argument_type, ...);
