// Fixture fonts for the font tests: renamed copies of installed Liberation and DejaVu faces,
// written at test time into private folders of the build tree.
#pragma once

#include <string>
#include <utility>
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

// The fixture fonts every manager test draws from, made once per build tree and shared by every test
// case, so read only (MakeLibraryFolder copies): the file
// "<full name>.ttf" in the returned folder for each full name below. "" when making them failed.
//   Arial, Arial Bold, Arial Italic (Liberation Sans), Times New Roman (Liberation Serif),
//   Courier New (Liberation Mono), Symbol, Symbol MT, Monotype Sorts, YingyDingSpecial,
//   SansMT2312, SansMT950_HKSCS, Bitstream Vera Sans (DejaVu Sans), Albany MT, Thorndale MT,
//   Cumberland MT (with the too-tall ascents the fonts correct), Zero Em (no units per em) and
//   Long Name (a full name of 68 characters).
const std::string& FixtureLibrary();
extern const char kLongFixtureName[];

// A new private folder with copies of library fonts: {file name in the folder, full name}.
std::string MakeLibraryFolder(const std::vector<std::pair<std::string, std::string>>& files);

// The tests folder (for the python scripts).
std::string FontTestsDir();

}  // namespace officina::fonttest
