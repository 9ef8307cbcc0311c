// The settings and theme readers over every word package of the corpus, beside lxml's reading of the
// same parts (settings_theme_oracle.py, run once): note formats and starts, revision tracking, write
// protection and the theme's latin fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx/WordSettingsPart.h"
#include "lettrino-engine/docx/WordThemePart.h"
#include "package/zip/Unzip.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace {

// The values hold one marker word, or the fields in the order the test builds its own list: six
// for settings, two for the theme.
struct PartFacts {
  std::string entry;  // "-": none named
  std::vector<std::string> values;  // "absent", "damaged" or the values
};

// A package whose lines never came keeps an empty status and is passed over like one that is not
// "ok".
struct PackageFacts {
  std::string status;
  PartFacts settings, theme;
};

// Each line is tab-separated: a tag, the package's index in the argument list, then the facts.
// "P", "3", "ok" sets the status of package 3; an "S" line with the same index fills its settings.
std::vector<PackageFacts> ParseOracle(const std::string& output, size_t count) {
  std::vector<PackageFacts> facts(count);
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() < 3) continue;
    const size_t n = std::strtoul(fields[1].c_str(), nullptr, 10);
    // The index comes from the script's text, so it is checked before it is used on the vector.
    if (n >= count) continue;
    if (fields[0] == "P") {
      facts[n].status = fields[2];
      continue;
    }
    PartFacts* part = fields[0] == "S" ? &facts[n].settings : fields[0] == "H" ? &facts[n].theme : nullptr;
    // A part line needs an entry name and at least one value, so an accepted line never leaves the
    // values empty.
    if (part == nullptr || fields.size() < 4) continue;
    part->entry = fields[2];
    part->values.assign(fields.begin() + 3, fields.end());
  }
  return facts;
}

// Null becomes the dash that stands for no name, so both sides compare as text.
std::string Name(const char* name) { return name != nullptr ? name : "-"; }

TEST(SettingsThemeCorpus, BesideLxml) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::PythonHasModules({"lxml"})) GTEST_SKIP() << "python3-lxml is not installed";
  const std::vector<std::string> packages = officina::test::CorpusFiles({".docx", ".docm"});
  // A corpus that has shrunk or was not found in full fails here instead of passing on a handful
  // of files.
  ASSERT_GT(packages.size(), 60u);
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx/tests/settings_theme_oracle.py", packages,
                   &output));
  const std::vector<PackageFacts> facts = ParseOracle(output, packages.size());
  unsigned read = 0, settingsParts = 0, themeParts = 0, tracking = 0, damaged = 0;
  for (size_t i = 0; i < packages.size(); ++i) {
    SCOPED_TRACE(packages[i]);
    const PackageFacts& fact = facts[i];
    if (fact.status != "ok") continue;
    BrmZip::unzFile zip = BrmZip::unzOpen2(packages[i].c_str(), nullptr);
    ASSERT_NE(zip, nullptr);
    ++read;
    // The entry name comes from the oracle, so only the part readers are tested, not the search
    // for the part through relationships.
    const char* settingsEntry = fact.settings.entry == "-" ? nullptr : fact.settings.entry.c_str();
    lettrino::WordSettings settings;
    const BrmResult settingsResult = lettrino::ParseSettingsPart(zip, settingsEntry, nullptr, &settings);
    ASSERT_FALSE(fact.settings.values.empty());
    // For a damaged part the reader's result is only counted, not compared.
    if (fact.settings.values[0] == "damaged") {
      ++damaged;
    } else {
      EXPECT_EQ(settingsResult, NO_ERROR);
      // An absent part must still give NO_ERROR; the list then stays at its one marker.
      std::vector<std::string> got = {"absent"};
      if (fact.settings.values[0] != "absent") {
        ++settingsParts;
        // The order must match the columns of the script's "S" line.
        got = {std::to_string(settings.trackRevisions), std::to_string(settings.writeProtection),
               std::to_string(settings.notes.footnoteFormat), std::to_string(settings.notes.footnoteStart),
               std::to_string(settings.notes.endnoteFormat), std::to_string(settings.notes.endnoteStart)};
      }
      EXPECT_EQ(got, fact.settings.values);
      tracking += settings.trackRevisions ? 1 : 0;
    }
    const char* themeEntry = fact.theme.entry == "-" ? nullptr : fact.theme.entry.c_str();
    char* major = nullptr;
    char* minor = nullptr;
    const BrmResult themeResult = lettrino::ParseThemePart(zip, themeEntry, &major, &minor);
    ASSERT_FALSE(fact.theme.values.empty());
    if (fact.theme.values[0] == "damaged") {
      ++damaged;
    } else {
      EXPECT_EQ(themeResult, NO_ERROR);
      std::vector<std::string> got = {"absent"};
      if (fact.theme.values[0] != "absent") {
        ++themeParts;
        got = {Name(major), Name(minor)};
      }
      EXPECT_EQ(got, fact.theme.values);
    }
    // The caller owns both names. They are freed on the damaged path too, where either may be
    // null.
    std::free(major);
    std::free(minor);
    BrmZip::unzClose(zip);
  }
  // Most packages being skipped would otherwise go unnoticed, since a skipped package fails
  // nothing.
  EXPECT_GT(settingsParts, 60u);
  EXPECT_GT(themeParts, 60u);
  std::printf("settings and theme: %u packages, %u settings parts (%u tracking revisions), %u theme parts, "
              "%u damaged parts left to lxml\n",
              read, settingsParts, tracking, themeParts, damaged);
}

}  // namespace
