/*
 * Builds the font files the tests load, by handing installed faces to a Python script that writes
 * renamed copies. The script's output folder is cached and shared between callers, so tests that
 * need their own files receive a copy in a temporary folder. Failures travel upward as an empty
 * path, which callers must check before using the folder.
 */
#include "FontFixtures.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace officina::fonttest {

// An unknown key gives an empty path instead of an error.
std::string SourceFont(const std::string& key) {
  static const std::map<std::string, std::string> kSources = {
      {"sans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
      {"sans-bold", "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"},
      {"sans-italic", "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf"},
      {"serif", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"},
      {"mono", "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"},
      {"dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
  };
  auto it = kSources.find(key);
  return it == kSources.end() ? std::string() : it->second;
}

bool FixturesAvailable() {
  // The check runs once per process and its answer is kept, so fonts or modules installed during a
  // run are not noticed.
  static const bool available = [] {
    for (const char* key : {"sans", "sans-bold", "sans-italic", "serif", "mono", "dejavu"}) {
      struct stat info;
      if (stat(SourceFont(key).c_str(), &info) != 0) return false;
    }
    return officina::test::PythonHasModules({"fontTools.ttLib", "freetype"});
  }();
  return available;
}

std::string FontTestsDir() { return officina::test::SourceDir() + "/platform/fonts/tests"; }

namespace {

// The fonts made once for every test case and run that asks for the same set; read only.
std::string SharedFontFolder(const std::vector<FixtureFont>& fonts) {
  std::vector<std::string> args{officina::test::kOracleOutputFolder};
  for (const auto& font : fonts) {
    // One argument describes one font, as in "a.ttf|Twin|<path of the sans face>". The bar
    // separates the fields, so a file name or full name must not contain one. Options come last
    // because they may hold bars themselves.
    std::string entry = font.fileName + "|" + font.fullName + "|" + SourceFont(font.source);
    if (!font.options.empty()) entry += "|" + font.options;
    args.push_back(entry);
  }
  return officina::test::RunPythonCachedFolder(FontTestsDir() + "/make_fixture_fonts.py", args);
}

}  // namespace

// Copies the shared set, so a test can change or delete its files without disturbing other users
// of the cache.
std::string MakeFontFolder(const std::vector<FixtureFont>& fonts) {
  const std::string made = SharedFontFolder(fonts);
  if (made.empty()) return made;
  std::string folder = officina::test::MakeTempDir();
  if (folder.empty()) return folder;
  std::error_code error;
  // The error_code form reports a failed copy through error instead of throwing.
  std::filesystem::copy(made, folder, std::filesystem::copy_options::recursive, error);
  return error ? std::string() : folder;
}

const char kLongFixtureName[] = "Long Name Long Name Long Name Long Name Long Name Long Name Long Nam";

const std::string& FixtureLibrary() {
  // Built on the first call and kept for the process, including an empty result after a failure.
  // The returned reference stays valid because the string is static.
  static const std::string folder = [] {
    if (!FixturesAvailable()) return std::string();
    const std::vector<std::pair<std::string, std::string>> fonts = {
        {"Arial", "sans"},
        {"Arial Bold", "sans-bold"},
        {"Arial Italic", "sans-italic"},
        {"Times New Roman", "serif"},
        {"Courier New", "mono"},
        {"Symbol", "dejavu"},
        {"Symbol MT", "dejavu"},
        {"Monotype Sorts", "dejavu"},
        {"YingyDingSpecial", "dejavu"},
        {"SansMT2312", "dejavu"},
        {"SansMT950_HKSCS", "dejavu"},
        {"Bitstream Vera Sans", "dejavu"},
        {"Albany MT", "sans|usWinAscent=2144"},
        {"Thorndale MT", "serif|usWinAscent=2101"},
        {"Cumberland MT", "mono|usWinAscent=2062"},
        {"Zero Em", "sans|unitsPerEm=0"},
        {kLongFixtureName, "sans"},
    };
    std::vector<FixtureFont> fixtures;
    for (const auto& font : fonts) {
      std::string source = font.second;
      std::string options;
      // Splits at the first bar only: "sans|usWinAscent=2144" becomes the source "sans" and the
      // option "usWinAscent=2144". An entry without a bar has no options.
      size_t bar = source.find('|');
      if (bar != std::string::npos) {
        options = source.substr(bar + 1);
        source = source.substr(0, bar);
      }
      fixtures.push_back({font.first + ".ttf", font.first, source, options});
    }
    return SharedFontFolder(fixtures);
  }();
  return folder;
}

// The first name of a pair may contain subfolders, which are created as needed. The second picks
// the library file without its ".ttf".
std::string MakeLibraryFolder(const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string& library = FixtureLibrary();
  if (library.empty()) return std::string();
  std::string folder = officina::test::MakeTempDir();
  if (folder.empty()) return folder;
  for (const auto& file : files) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::path(folder) / file.first;
    std::filesystem::create_directories(target.parent_path(), error);
    // An existing target counts as an error here, so listing the same file name twice yields an
    // empty result. A folder that could not be created also shows up here, as the copy into it
    // fails.
    std::filesystem::copy_file(library + "/" + file.second + ".ttf", target, error);
    if (error) return std::string();
  }
  return folder;
}

}  // namespace officina::fonttest
