#include "testsupport/LibreOffice.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace officina::test {

const char kLibreOfficeAbsent[] = "LibreOffice is absent (packages libreoffice-calc-nogui and python3-uno)";

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

bool LibreOfficeAvailable() {
  static const bool available = OnPath("soffice") && PythonHasModules({"uno"});
  return available;
}

std::string LibreOfficeStore(const std::vector<std::string>& inputs, const std::string& filter,
                             const std::string& extension) {
  std::vector<std::string> args{"store", kOracleOutputFolder, filter, extension};
  args.insert(args.end(), inputs.begin(), inputs.end());
  return RunPythonCachedFolder(SourceDir() + "/testsupport/lo_session.py", args);
}

}  // namespace officina::test
