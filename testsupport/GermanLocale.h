// Runs a test under a German process locale (',' as decimal point), the way the programs run for
// a German user. The machine need not have it installed: it is compiled into a private folder.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include "testsupport/TestSupport.h"

namespace officina::test {

class GermanNumericLocale {
 public:
  GermanNumericLocale() {
    std::string dir = MakeTempDir();
    std::string out;
    int rc = RunCommand({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", dir + "/de_DE.UTF-8"}, &out);
    if (rc != 0) {
      why_ = "localedef failed: " + out;
      return;
    }
    setenv("LOCPATH", dir.c_str(), 1);
    const char* set = setlocale(LC_ALL, "de_DE.UTF-8");
    if (set == nullptr) {
      why_ = "setlocale refused de_DE.UTF-8";
      return;
    }
    active_ = true;
  }
  ~GermanNumericLocale() {
    setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
  GermanNumericLocale(const GermanNumericLocale&) = delete;
  GermanNumericLocale& operator=(const GermanNumericLocale&) = delete;

  bool active() const { return active_; }
  const std::string& why() const { return why_; }

 private:
  bool active_ = false;
  std::string why_;
};

}  // namespace officina::test
