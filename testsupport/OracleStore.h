// Oracle answers committed with the sources (testsupport/oracle-store/), so that a fresh clone reads them
// instead of asking the oracles again. OracleCache.cpp consults the store whenever its build-tree cache
// misses; tests do not call this directly.
//
// An answer is kept under a key that does not depend on where things lie: the kind of answer, the
// script's path below the source folder and its bytes, the bytes of the repository's Python modules and
// scripts it names (and those the scripts among its arguments name, for a script that runs another),
// the versions of the oracle tools (LibreOffice, the python3-* packages, antiword ...),
// and each argument, with the source, shared and build folders written as <<source>>, <<shared>> and
// <<build>>, a file's or a folder's bytes in place of its path where it lies elsewhere (a scratch copy),
// and every file's bytes. The same tokens stand for those paths in the kept answer; they are put back
// for this tree when it is read. Only answers of status 0 whose every byte is text (no NUL) are kept.
//
// OFFICINA_ORACLE_STORE chooses what happens:
//   (unset) or "use"  a kept answer is read; a missing one is computed by the oracle as before
//   "refresh"         missing answers are computed and written to the store, and every key used is
//                     marked in <build>/oracle-store-used/ (refresh-oracles.sh removes the others)
//   "off"             the store is not read (the oracle answers every question)
// OFFICINA_ORACLE_STORE_DIR replaces the store's folder (tests of the store use a scratch one).
// OFFICINA_ORACLE_CHECK names a file of keys, one a line (run-tests.sh draws them at random from the
// store): those answers are computed by the oracle although kept, compared with the kept ones, and the
// result appended to <build>/oracle-store-check.log (or the file OFFICINA_ORACLE_CHECK_LOG names) as
// "same KEY SCRIPT" or "differs KEY SCRIPT"; a differing answer as the oracle gave it is written to
// oracle-store-differs/KEY beside that log, in the store's form, to be compared with the kept one.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace officina::test {

// One answer: what the oracle printed, or the files it made (name, content), or, for one input of
// RunPythonCachedEach, that it made none.
struct OracleAnswer {
  std::string output;
  std::vector<std::pair<std::string, std::string>> files;
  bool none = false;
};

// The files below a folder an oracle filled, with their paths relative to it, in the order of their names.
OracleAnswer FolderAnswer(const std::string& folder);

class OracleStore {
 public:
  // kind: "out", "dir" or "each"; args as the test gave them (kOracleOutputFolder not yet replaced);
  // output_folder: what replaces kOracleOutputFolder in this run ("" when nothing does).
  OracleStore(const std::string& kind, const std::string& script, const std::vector<std::string>& args,
              const std::string& output_folder);

  // The kept answer, put back for this tree; false when there is none, when the store is off, or when
  // this answer is drawn to be computed again.
  bool Find(OracleAnswer* answer);

  // After the oracle answered with status 0: compares the answer with the kept one when it was drawn,
  // and keeps it when refreshing.
  void Answered(const OracleAnswer& answer);

  // Whether Answered would use the answer (it is drawn, or the store is being refreshed): callers gather
  // an oracle's files only then.
  bool WantsAnswer() const { return !key_.empty() && (drawn_ || mode_ == "refresh"); }

  const std::string& key() const { return key_; }

 private:
  std::string Normalise(const std::string& text) const;
  std::string Restore(const std::string& text) const;
  std::string Serialise(const OracleAnswer& answer) const;
  bool Parse(const std::string& text, OracleAnswer* answer) const;
  void MarkUsed() const;

  std::string mode_;
  std::string script_;
  std::string manifest_;
  std::string key_;
  std::string path_;
  bool drawn_ = false;
  // (this run's text, token), the longest text first.
  std::vector<std::pair<std::string, std::string>> paths_;
};

}  // namespace officina::test
