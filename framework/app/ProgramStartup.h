// The whole life of a program, which each program's main runs: translated texts, the platform
// services, the application with Qt's own translations, the window handler over the program's
// factory, the settings scope, the MIME-open callback, the home window and the event loop; then
// everything taken down in reverse. The exit status is 0 on every road.
#pragma once

class IWindowFactory;

struct ProgramDescription {
  const char* name;         // text domain and settings application name, e.g. "Cellarium"
  const char* serviceName;  // the platform service name, e.g. "com.bramvel.cellarium"
  // The word-processing program gives up the MIME-open callback before it takes its windows down.
  bool unregisterMimeFirst = false;
};

// argc and argv as main has them; Qt takes its own options out of them. A first argument left
// after Qt's options (a path or a file:// URI) is opened as if the desktop had handed it over.
// The factory belongs to the caller and outlives the call.
int runProgram(int& argc, char** argv, const ProgramDescription& program, IWindowFactory& factory);

// The platform's MIME-open callback: opens the first URI of a request (data is the window handler).
void ossoMimeOpenCallback(void* data, int argc, char** argv);
