// Fixture fonts for the font tests: renamed copies of installed Liberation and DejaVu faces,
// written at test time into private folders of the build tree.
#pragma once

#include <string>
#include <vector>

namespace officina::fonttest {

// The installed face a fixture is made from, by a short key: "sans", "sans-bold", "sans-italic",
// "serif", "mono", "dejavu".
std::string SourceFont(const std::string& key);

// True when python3 with fontTools and freetype and the source fonts are there.
bool FixturesAvailable();

struct FixtureFont {
  std::string fileName;  // in the folder; the scan takes files in name order
  std::string fullName;
  std::string source;    // a key of SourceFont
  std::string options;   // "key=value|key=value" of make_fixture_fonts.py, or ""
};

// A new private folder holding the fonts; "" when making them failed.
std::string MakeFontFolder(const std::vector<FixtureFont>& fonts);

// The tests folder (for the python scripts).
std::string FontTestsDir();

}  // namespace officina::fonttest
