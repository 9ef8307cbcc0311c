// LibreOffice as an oracle: one headless office per oracle run, never one per test case.
//
// An oracle script imports testsupport/lo_session.py (test programs have testsupport/ on PYTHONPATH),
// starts one office and does the whole file set in it. The test runs the script once for that set through
// RunPythonCached or RunPythonCachedFolder (OracleCache.h), so that the other cases of the program, which
// CTest runs as processes of their own, and later runs over the same files read the kept answer.
// Where LibreOffice is not installed the test skips with kLibreOfficeAbsent.
//
//   if (!LibreOfficeAvailable()) GTEST_SKIP() << kLibreOfficeAbsent;
//   std::string out;
//   ASSERT_EQ(0, RunPythonCached(SourceDir() + "/cellarium-engine/.../lo_values.py", files, &out));
//
// For plain conversions LibreOfficeStore does it all.
//
// A test program's run keeps one office for all its oracle scripts (lo_session.py): the test main calls
// ShareOneOfficePerRun() before the tests and StopSharedOffice() after them.
#pragma once

#include <string>
#include <vector>

namespace officina::test {

// True when soffice is on the PATH and Debian's python3 has the UNO bridge.
bool LibreOfficeAvailable();
extern const char kLibreOfficeAbsent[];

// Each input stored through LibreOffice with the export filter (for example "MS Excel 97"), all in one
// office: returns a folder holding "<input name without extension>.<extension>" for every input LibreOffice
// could open and store, or "" when the office failed. The folder is shared: read it, copy before changing.
std::string LibreOfficeStore(const std::vector<std::string>& inputs, const std::string& filter,
                             const std::string& extension);

// What an oracle script prints about LibreOffice's copies of files, through testsupport/lo_copies.py:
// each input is stored through the export filter by one office, then `script args...` runs with every
// input's path in args (a whole argument or part of one) replaced by its copy's, the copies' folder
// printed as "<copies>". Returns the script's exit status. The whole answer is printed text asked
// through RunPythonCached, so the committed oracle store keeps it (it cannot keep the copies, whose
// bytes differ from run to run). A copy the office could not make is named all the same and missing.
int RunOracleOnOfficeCopies(const std::vector<std::string>& inputs, const std::string& filter,
                            const std::string& extension, const std::string& script,
                            const std::vector<std::string>& args, std::string* output);

// Lets the oracle scripts this process runs share one office: the first script starts it and the others
// connect to it. The office becomes this process's child when its script ends, so that its time counts
// as this process's children's.
void ShareOneOfficePerRun();

// Stops the office the scripts shared, if one was started, and waits for it.
void StopSharedOffice();

}  // namespace officina::test
