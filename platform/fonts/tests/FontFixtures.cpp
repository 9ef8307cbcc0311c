#include "FontFixtures.h"

#include <sys/stat.h>

#include <map>

#include "testsupport/TestSupport.h"

namespace officina::fonttest {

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

std::string MakeFontFolder(const std::vector<FixtureFont>& fonts) {
  std::string folder = officina::test::MakeTempDir();
  if (folder.empty()) return folder;
  std::vector<std::string> args{folder};
  for (const auto& font : fonts) {
    std::string spec = font.fileName + "|" + font.fullName + "|" + SourceFont(font.source);
    if (!font.options.empty()) spec += "|" + font.options;
    args.push_back(spec);
  }
  std::string output;
  if (officina::test::RunPython(FontTestsDir() + "/make_fixture_fonts.py", args, &output) != 0) {
    return std::string();
  }
  return folder;
}

}  // namespace officina::fonttest
