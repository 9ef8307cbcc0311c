#include "framework/device/DetachedProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <vector>

extern char** environ;

namespace {

// The outcome the watching process writes: the helper ended with status 0, or otherwise.
const char kEndedWell = 0;
const char kEndedBadly = 1;

pid_t waitFor(pid_t pid, int* status) {
  pid_t done;
  do {
    done = waitpid(pid, status, 0);
  } while (done < 0 && errno == EINTR);
  return done;
}

// In the watching process, between fork and exit, only calls that are safe after a fork in a
// threaded program: it starts the helper, waits for it and reports how it ended.
[[noreturn]] void watch(const char* path, char* const* argv, int report) {
  const pid_t helper = fork();
  if (helper == 0) {
    close(report);
    execve(path, argv, environ);
    _exit(127);
  }
  // The watcher writes only its report: it keeps nothing of this program's open while it waits.
  for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) close(standard);
  int status = 0;
  const bool well = helper > 0 && waitFor(helper, &status) == helper && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // This program may have stopped listening long ago: a closed pipe is no reason to die noisily.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  const char outcome = well ? kEndedWell : kEndedBadly;
  ssize_t written;
  do {
    written = write(report, &outcome, 1);
  } while (written < 0 && errno == EINTR);
  _exit(0);
}

// The outcome from the watching process: true for an end with status 0 or no end within waitMs.
bool readOutcome(int report, int waitMs) {
  pollfd ready{report, POLLIN, 0};
  int polled;
  do {
    polled = poll(&ready, 1, waitMs);
  } while (polled < 0 && errno == EINTR);
  if (polled == 0) {
    return true;  // still running: a composer window the user is busy with
  }
  char outcome = kEndedBadly;
  ssize_t got;
  do {
    got = read(report, &outcome, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1 && outcome == kEndedWell;
}

}  // namespace

bool startDetachedProgram(const QString& program, const QByteArrayList& arguments, int waitMs) {
  const QString found = QStandardPaths::findExecutable(program);
  if (found.isEmpty()) {
    qWarning() << "startDetachedProgram:" << program << "is not on PATH";
    return false;
  }
  std::vector<QByteArray> words{QFile::encodeName(found)};
  for (const QByteArray& argument : arguments) words.push_back(argument);
  std::vector<char*> argv;
  for (QByteArray& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    return false;
  }
  // The first child only makes the watching process and ends, so that the watcher and the helper
  // belong to the system, not to this program, however long they run.
  const pid_t first = fork();
  if (first == 0) {
    close(report[0]);
    const pid_t watcher = fork();
    if (watcher == 0) watch(argv[0], argv.data(), report[1]);
    _exit(watcher > 0 ? 0 : 1);
  }
  close(report[1]);
  int status = 0;
  const bool forked = first > 0 && waitFor(first, &status) == first && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const bool started = forked && readOutcome(report[0], waitMs);
  close(report[0]);
  if (!started) {
    qWarning() << "startDetachedProgram:" << found << "did not start or ended with a failure";
  }
  return started;
}
