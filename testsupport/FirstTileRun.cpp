/*
 * Sets up and measures benchmark runs. Folders are emptied before use, programs are pointed at a
 * scratch folder through their environment, and moments are picked out of the text they print. The
 * rival conversion runs in folders made the same way, and its figures are kept for the rest of the
 * process.
 */
#include "testsupport/FirstTileRun.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "testsupport/ProcessRun.h"

namespace officina::test {

std::string BenchFolder(const std::string& bench, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(OFFICINA_BINARY_DIR) / "bench-first-tile" / bench / name;
  std::error_code ignored;
  // Removing the folder first means a second call with the same bench and name discards what the
  // first one's user left there.
  std::filesystem::remove_all(path, ignored);
  std::filesystem::create_directories(path, ignored);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
  return path.string();
}

std::map<std::string, std::string> ProbedProgramEnvironment(const std::string& scratch, const std::string& probe) {
  return {
      {"QT_QPA_PLATFORM", "offscreen"},
      {"OFFICINA_FIRST_TILE_PROBE", probe},
      {"HOME", scratch},
      {"XDG_CONFIG_HOME", scratch + "/.config"},
      {"XDG_RUNTIME_DIR", scratch},
      {"TMPDIR", scratch},
      {"OFFICINA_WORK_DIR", scratch},
      {"OFFICINA_DOCUMENTS_DIR", scratch},
      {"OFFICINA_FONT_DIR", "/usr/share/fonts/truetype/liberation"},
  };
}

long long ProbeMoment(const std::string& output, const std::string& words) {
  const std::string line = words + " ";
  // The last match counts: output holding "shown 1200" and later "shown 3400" gives 3400 for
  // "shown". atoll stops at the first character after the digits.
  const size_t at = output.rfind(line);
  return at == std::string::npos ? 0 : std::atoll(output.c_str() + at + line.size());
}

Conversion LibreOfficeConversion(const std::string& bench, const std::string& document, const std::string& format) {
  static std::map<std::string, Conversion> conversions;
  const std::string key = document + "\n" + format;
  auto found = conversions.find(key);
  // A failed conversion is kept too, so it is not tried again in this process.
  if (found != conversions.end()) return found->second;
  const std::string profile = BenchFolder(bench, "lo-profile");
  const std::string out = BenchFolder(bench, "lo-out");
  const std::vector<std::string> argv{"soffice", "--headless", "--norestore", "--nologo",
                                      "-env:UserInstallation=file://" + profile, "--convert-to", format,
                                      "--outdir", out, document};
  const std::map<std::string, std::string> environment{{"HOME", BenchFolder(bench, "lo-home")}};
  // The profile folder has just been emptied, so this first run bears the cost of setting it up;
  // its result is dropped.
  RunProcess(argv, environment, out + "/warm.log");
  const ProcessRun run = RunProcess(argv, environment, out + "/timed.log");
  Conversion conversion;
  conversion.done = run.status == 0;
  conversion.seconds = static_cast<double>(run.ended - run.started) * 1e-9;
  conversion.cpu_s = run.cpu_s;
  conversion.peak_mb = run.peak_mb;
  conversions[key] = conversion;
  return conversion;
}

}  // namespace officina::test
