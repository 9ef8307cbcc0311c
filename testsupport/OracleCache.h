// Oracle answers kept in the build tree, so that a Python oracle runs once per set of inputs instead of
// once per test case.
//
// CTest runs every test case as a process of its own: whatever a test program computes "once" (a static,
// a SetUpTestSuite) is computed again for each of its cases. These helpers keep the oracle's answer in
// <build>/oracle-cache, keyed by the content of the script, of each argument that names a file, and by the
// arguments themselves; a case that asks the same question again reads the answer instead of starting
// Python, and so does a second run over unchanged files. Cases running at the same time wait for the
// first one instead of running the oracle twice. A failing run (exit status other than 0) is not kept; a run
// that crashed (and, for the folder oracles, any failing run) is reported on stderr and tried once more.
// Nothing here is committed: the cache goes with the build tree.
//
// How to use them:
//  - Ask once for the whole file set (all corpus files, all fixtures of a suite) and look up each
//    case's part of the answer, rather than one call per file: the interpreter's start and the imports
//    cost more than most answers.
//  - The key covers the script itself but not modules it imports from elsewhere, nor files reached
//    through folders or other arguments; name every input file as an argument of its own.
//  - Arguments naming scratch files (MakeTempDir) change from run to run, so such answers are computed
//    on every run; they are still shared by the cases of that run only if the path is the same.
//
//   std::string out;
//   ASSERT_EQ(0, RunPythonCached(script, files, &out));
//
// LibreOffice oracles go through testsupport/lo_session.py (one office per script run) and these helpers.
#pragma once

#include <string>
#include <vector>

namespace officina::test {

// Like RunPython, for an oracle whose whole answer is its standard output: returns its exit status and
// stores what it printed, from the cache when the same inputs were answered before. With kept false the
// committed store (OracleStore.h) neither serves nor keeps the answer: for an oracle whose answer about
// the same bytes changes from run to run (a reader that crashes or reads past a damaged file's end).
int RunPythonCached(const std::string& script, const std::vector<std::string>& args, std::string* output,
                    bool kept = true);

// Like RunPythonCached, for an oracle whose arguments name its input files only inside longer arguments
// ("a.xls|b.xls|0"): the inputs are named to testsupport/lo_copies.py, which runs the script on them
// as they are, so that the answer is kept by their bytes rather than by their paths.
int RunPythonCachedOnFiles(const std::vector<std::string>& inputs, const std::string& script,
                           const std::vector<std::string>& args, std::string* output);

// For an oracle that writes files: each argument equal to kOracleOutputFolder is replaced by an empty
// folder for the oracle to fill. Returns the filled folder, the same for the same inputs, or "" when the
// oracle failed. The folder is shared by every case and run: tests read it and copy before changing.
extern const char kOracleOutputFolder[];
std::string RunPythonCachedFolder(const std::string& script, const std::vector<std::string>& args, bool kept = true);

// For an oracle that turns each input file into one output file of its own, "<input name without
// extension>.<extension>" in the folder given as kOracleOutputFolder among args (a converter such as
// LibreOfficeStore): runs `script args... inputs...` and returns the folder as RunPythonCachedFolder
// would. Each input's output is kept apart as well, keyed by the input's path and content with the
// script and args, so that an input any earlier call of this build tree did (another test of the run,
// another case) is not done again; the oracle runs once for the inputs no call has done yet. An input
// the oracle leaves without output is kept as such. Inputs that share a name are done in separate runs,
// and the later one's output is the folder's, as one run would have left it.
std::string RunPythonCachedEach(const std::string& script, const std::vector<std::string>& args,
                                const std::vector<std::string>& inputs, const std::string& extension);

}  // namespace officina::test
