// Every word-processing package of the corpus the word model opens, its stories' displayed text beside
// LibreOffice's reading of the same package (testsupport/lo_word_digest.py: one conversion of all
// packages, one cached run): per story, the paragraphs (row end marks not counted) hold the same text
// under the digest's normalisations. Packages known to differ are listed with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/tests/support/LibreOfficeDigest.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"

namespace xml_model_test {

// Packages whose stories differ from LibreOffice's reading, and why.
struct KnownDifference {
  // The bare file name with its extension, compared exactly with the last part of the package's
  // path.
  const char* name;
  const char* reason;
};
// The list is checked in both directions. A package not on it must match LibreOffice, and one on
// it must still differ and must have been compared, so an entry that no longer applies makes the
// test fail.
const KnownDifference kLibreOfficeDigestDifferences[] = {
    {"45690.docm", "a hidden paragraph mark joins its empty paragraph to the next; LibreOffice keeps the paragraph"},
    {"58067.docx", "revisions are tracked, so deleted text is displayed; LibreOffice leaves deletions out of the body"},
    {"Bug54849.docx", "LibreOffice drops the line breaks inside plain-text content controls"},
    {"Bug55142.docx", "LibreOffice drops the line breaks inside plain-text content controls"},
    {"Bug60341.docx", "the body holds only section properties: no paragraph here, one empty paragraph in LibreOffice"},
    {"Headers.docx", "LibreOffice drops empty paragraphs that only carry a section's properties"},
    {"MultipleBodyBug.docx", "three w:body elements: the model reads the first, LibreOffice all three"},
    {"WordWithAttachments.docx",
     "LibreOffice reads the strings of WordArt shapes (v:textpath) as shape text; here they are no text box"},
    {"bug57031.docx",
     "cells continuing a vertical merge hold an empty paragraph; LibreOffice writes them as covered cells"},
    {"checkboxes.docx",
     "framed paragraphs (w:framePr) are main text here, text frames outside the body in LibreOffice"},
    {"delins.docx",
     "revisions are tracked, so deleted text is displayed; LibreOffice leaves deletions out of the body"},
    {"drawing.docx", "a hidden paragraph mark joins its empty paragraph to the next; LibreOffice keeps the paragraph"},
    {"table_footnotes.docx", "the body opens with a table; LibreOffice puts an empty paragraph before it"},
};

TEST(XmlModelCorpus, StoriesBesideLibreOffice) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::vector<std::string> packages = story_test::StoryCorpusPackages(corpus + "/document");
  // A nearly empty corpus fails here instead of passing with little compared.
  ASSERT_GT(packages.size(), 60u);
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_word_digest.py",
                                               packages, &output));
  const std::vector<lettrino::test::DocumentDigest> digests = lettrino::test::SplitDigest(output);
  // Digests are paired with packages by index alone, so there must be one for each package,
  // including those LibreOffice could not convert.
  ASSERT_EQ(digests.size(), packages.size());
  // Holds the listed names not yet met. Each is erased once its package has been compared, and
  // what remains at the end is reported.
  std::map<std::string, std::string> known;
  for (const KnownDifference& k : kLibreOfficeDigestDifferences)
    if (*k.name != '\0') known[k.name] = k.reason;
  long compared = 0, same = 0, paragraphs = 0;
  std::vector<std::string> recomputing, unconverted;
  for (size_t i = 0; i < packages.size(); ++i) {
    const std::string& path = packages[i];
    const std::string name = path.substr(path.rfind('/') + 1);
    lettrino::test::DocumentDigest digest = digests[i];
    if (!digest.converted) unconverted.push_back(digest.reason);
    VFile probe;
    probe.Init(path.c_str());
    // Packages without a conversion, or not recognised as word-processing files, are passed over
    // without failing. If such a package is on the list its name stays in the map and fails the
    // test at the end.
    if (!digest.converted || lettrino::DXmlWordModel::RecognizeWordXMLFile(&probe) != NO_ERROR) continue;
    OpenedPackage package(path);
    // A failed open is only skipped here; the test that opens every package of the corpus is the
    // one that asserts it.
    if (package.Open() != NO_ERROR) continue;
    ++compared;
    // Fields that LibreOffice computes afresh are only gathered for the printed report, to help
    // explain a difference; they do not change the comparison.
    if (!digest.recomputed.empty()) recomputing.push_back(name + " (LibreOffice computes " + digest.recomputed + ")");
    std::string problem;
    // Gives an empty text when the stories agree and a description when they do not. A problem is
    // kept apart from a difference and stops the test even for a listed package. The paragraph
    // count is passed along to run through all packages.
    const std::string difference = lettrino::test::DocumentDifference(&package.model, digest, &paragraphs, &problem);
    ASSERT_EQ("", problem) << name;
    const auto listed = known.find(name);
    if (listed == known.end()) {
      EXPECT_EQ("", difference) << name;
    } else {
      // For a listed package the expectation is turned round: "delins.docx", for instance, must
      // give some difference, though which one is not checked against the reason.
      EXPECT_NE("", difference) << name << " now reads as LibreOffice does: take it off the list";
      known.erase(listed);
    }
    if (difference.empty()) ++same;
  }
  std::printf("stories beside LibreOffice: %ld packages compared, %ld the same, %ld paragraphs\n", compared, same,
              paragraphs);
  for (const std::string& r : recomputing) std::printf("  field results LibreOffice recomputes: %s\n", r.c_str());
  for (const std::string& u : unconverted) std::printf("  not compared: %s\n", u.c_str());
  for (const KnownDifference& k : kLibreOfficeDigestDifferences)
    if (*k.name != '\0') std::printf("  differs: %s (%s)\n", k.name, k.reason);
  // A name is left over when its package is absent from the corpus, was not converted or
  // recognised, or did not open.
  for (const auto& k : known) ADD_FAILURE() << k.first << " is listed but was not compared";
  // The floor is lower than the one for the number of packages because some are skipped above; it
  // keeps a run that skips nearly everything from passing.
  EXPECT_GT(compared, 50);
}

}  // namespace xml_model_test
