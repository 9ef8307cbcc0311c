/*
 * Runs a forked child that edits a document until SIGKILL ends it, while the parent learns over a
 * pipe how far it got. The child sends a file signature first, then one 32-bit number after each
 * successful change. The parent reads until the pipe closes and only then collects the wait
 * status. The helpers for typed words give the text to expect after a given number of changes, so
 * it can be compared with the story read back from a model.
 */
#include "lettrino-engine/tests/support/KilledSession.h"

#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace lettrino::test {

namespace killed_session {

bool WriteAll(int fd, const void* data, size_t size) { return write(fd, data, size) == static_cast<ssize_t>(size); }

// A read from a pipe may return fewer bytes than asked, so this loops; end of file before size
// bytes counts as failure.
bool ReadAll(int fd, void* data, size_t size) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// The suffix is one UTF-16 unit counted up from '0', so words stay six units long past 9: k = 10
// gives "Word:" and a space.
std::u16string Word(uint32_t k) { return u"Word" + std::u16string(1, static_cast<char16_t>(u'0' + k)) + u" "; }

// Kills the process when the timer set by KillAfterMicroseconds runs out, wherever it is.
void KillNow(int) { raise(SIGKILL); }

// The worker: opens the document and sends its signature; then either makes killAfter changes, sending
// the number of each once its linked change has ended, starts one more and is killed in the middle of
// it, or (timed) types words until the timer kills it.
[[noreturn]] void Work(const ModelMaker& make, const std::string& path, const std::string& work, unsigned killAfter,
                       const WorkerChange& change, bool timed, int out) {
  FakeExtender extender(work);
  VFile file;
  std::unique_ptr<DWordModelBase> model = make();
  unsigned flags = 0;
  file.Init(path.c_str());
  if (model == nullptr || model->OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR) _exit(2);
  ltn_file_signature signature{};
  model->GetFileSignature(&signature);
  if (!WriteAll(out, &signature, sizeof signature)) _exit(3);
  if (timed) KillAfterMicroseconds(killAfter);
  const uint32_t changes = timed ? 30 : killAfter;
  const WorkerChange& each = timed ? WorkerChange(TypeWord) : change;
  for (uint32_t k = 1; k <= changes; ++k) {
    if (each(model.get(), k, true) != NO_ERROR) _exit(4);
    if (!WriteAll(out, &k, sizeof k)) _exit(5);
  }
  if (timed)
    for (;;) pause();
  // With end false the linked change stays open, so the kill lands before EndLinkedChange.
  change(model.get(), killAfter + 1, false);
  raise(SIGKILL);
  _exit(6);
}

}  // namespace killed_session

void KillAfterMicroseconds(unsigned us) {
  // The handler must be in place before the timer starts: SIGALRM's default action would also end
  // the process, but not with the SIGKILL that RunKilledWorker checks for.
  signal(SIGALRM, killed_session::KillNow);
  itimerval timer{};
  timer.it_value.tv_sec = us / 1000000;
  // tv_usec must stay below one million, so 2500000 becomes 2 s and 500000 us. Zero would disarm
  // the timer.
  timer.it_value.tv_usec = us % 1000000;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

BrmResult TypeWord(DWordModelBase* model, uint32_t k, bool end) {
  const std::u16string word = killed_session::Word(k);
  VString text;
  text.SetString(reinterpret_cast<const unsigned short*>(word.data()), static_cast<unsigned>(word.size()),
                 VString::kEncodingUTF16LE);
  BrmResult rc = model->SetDataDomain(kDomainMain);
  if (rc == NO_ERROR) rc = model->StartLinkedChange(kChangeText, true);
  DSelection document{0, 0}, story{0, 0};
  if (rc == NO_ERROR) rc = model->EditText(&document, &story, &text, model->GetDataChangeMessage(), 0);
  if (rc == NO_ERROR) rc = model->BroadcastDataChange();
  if (rc == NO_ERROR && end) rc = model->EndLinkedChange();
  return rc;
}

std::u16string Words(uint32_t n) {
  std::u16string words;
  // Counts down because each word is typed in front of the earlier ones: n = 2 gives "Word2 Word1
  // ".
  for (uint32_t k = n; k >= 1; --k) words += killed_session::Word(k);
  return words;
}

std::u16string MainText(DWordModelBase* model) {
  unsigned end = 0;
  VString text;
  if (model->GetDomainRange(kDomainMain, nullptr, &end) != NO_ERROR) return u"?";
  if (model->GetText(kDomainMain, 0, end, &text) != NO_ERROR) return u"?";
  const unsigned short* wide = text.GetWideStringPointer();
  return wide == nullptr ? u"" : std::u16string(reinterpret_cast<const char16_t*>(wide), text.GetNumChars());
}

KilledRun RunKilledWorker(const ModelMaker& make, const std::string& path, const std::string& work,
                          unsigned killAfter, const WorkerChange& change, bool timed) {
  KilledRun run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    killed_session::Work(make, path, work, killAfter, change, timed, pipeFds[1]);
  }
  // While the parent held this write end open, its reads would never reach end of file after the
  // child's death.
  close(pipeFds[1]);
  if (child > 0 && killed_session::ReadAll(pipeFds[0], &run.signature, sizeof run.signature))
    for (uint32_t k = 0; killed_session::ReadAll(pipeFds[0], &k, sizeof k);) run.reported = k;
  close(pipeFds[0]);
  if (child < 0) return run;
  waitpid(child, &run.status, 0);
  run.killed = WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL;
  return run;
}

}  // namespace lettrino::test
