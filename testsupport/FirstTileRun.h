// What the programs' first-tile benchmarks share: a fresh private folder in the build tree, the
// environment a program runs in there with its probe armed, the moments the probe reported, and
// LibreOffice's timed headless conversion of the same document as the rival.
#pragma once

#include <map>
#include <string>

namespace officina::test {

// A fresh folder (owner only) below the build tree's bench-first-tile/<bench>.
std::string BenchFolder(const std::string& bench, const std::string& name);

// A program's environment inside scratch: offscreen, its own home, configuration, runtime, working
// and documents folders, Liberation fonts, and the probe variable set to probe.
std::map<std::string, std::string> ProbedProgramEnvironment(const std::string& scratch, const std::string& probe);

// The monotonic nanoseconds the probe wrote after the line's words ("first tile shown"), 0 when it
// did not.
long long ProbeMoment(const std::string& output, const std::string& words);

struct Conversion {
  double seconds = 0;
  double cpu_s = 0;
  double peak_mb = 0;
  bool done = false;
};

// LibreOffice converting the document headless to the format ("csv", "pdf") with a profile of its
// own, timed once per document and format after one untimed warming run.
Conversion LibreOfficeConversion(const std::string& bench, const std::string& document, const std::string& format);

}  // namespace officina::test
