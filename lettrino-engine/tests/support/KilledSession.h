// A word document's session killed without saving: a forked worker opens the document in a model of its
// format, reports its signature on a pipe, makes changes, reporting the number of each once its linked
// change has ended, and is killed (SIGKILL) in the middle of the next one, or by a timer anywhere. The
// working files it leaves are what a reopen recovers from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lettrino-engine/model/DWordModelBase.h"

namespace lettrino::test {

// A new, unopened model of the document's format.
using ModelMaker = std::function<std::unique_ptr<DWordModelBase>()>;

// One change of a worker: the k-th (from 1), as a linked change ended when end is set.
using WorkerChange = std::function<BrmResult(DWordModelBase*, uint32_t k, bool end)>;

// Arms a timer that kills the process (SIGKILL) us microseconds from now, wherever it is then.
void KillAfterMicroseconds(unsigned us);

// Types "Word<k> " at the start of the main story; with end set, as a linked change of its own.
BrmResult TypeWord(DWordModelBase* model, uint32_t k, bool end);

// What the first n typed words make at the start of the story.
std::u16string Words(uint32_t n);

// The main story's text as UTF-16 ("?" when it cannot be read).
std::u16string MainText(DWordModelBase* model);

// How a worker's session ended.
struct KilledRun {
  ltn_file_signature signature{};
  uint32_t reported = 0;  // the last change reported as ended
  bool killed = false;    // the worker ended by SIGKILL
  int status = 0;         // its wait status otherwise
};

// Runs a worker over the document at path with its working files in work. It makes killAfter changes
// and is killed in the next; with timed set, killAfter counts microseconds after the signature instead,
// and the worker types words until the timer kills it.
KilledRun RunKilledWorker(const ModelMaker& make, const std::string& path, const std::string& work,
                          unsigned killAfter, const WorkerChange& change, bool timed);

}  // namespace lettrino::test
