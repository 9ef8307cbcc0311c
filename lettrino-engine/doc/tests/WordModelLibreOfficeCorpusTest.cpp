// Every Word 97-2003 document of the corpus the model opens, its stories' displayed text beside
// LibreOffice's reading of the same document (testsupport/lo_word_digest.py: one conversion of all
// documents, one cached run): per story, the paragraphs (row end marks not counted) hold the same
// text under the digest's normalisations. Documents known to differ are listed with the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/tests/support/CorpusDocs.h"
#include "lettrino-engine/tests/support/LibreOfficeDigest.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"

namespace lettrino::test {
namespace {

// Documents whose stories differ from LibreOffice's reading, and why.
const std::map<std::string, const char*> kDigestDifferences = {
    {"document/53379.doc",
     "not explained yet: the model runs a paragraph on into the next where LibreOffice ends it (\"Structure\")"},
    {"document/61586.doc",
     "symbol characters: the model shows the stored character \"(\" that a symbol-font run replaces; the digest has no symbol there"},
    {"document/64132.doc",
     "text boxes: the model reads three text-box paragraphs; LibreOffice imports the boxes without text-box content"},
    {"document/AIOOB-Tap.doc",
     "symbol characters: the model shows the stored character \"(\" that a symbol-font run replaces; the digest has no symbol there"},
    {"document/Bug45877.doc",
     "not explained yet: the main story ends with one more empty paragraph here"},
    {"document/Bug47958.doc",
     "its tables have cells continuing a vertical merge: each holds an empty paragraph here, LibreOffice writes "
     "them as covered cells"},
    {"document/Bug50936_1.doc",
     "not explained yet: paragraphs out of step from paragraph 83 on (an empty one in LibreOffice)"},
    {"document/Bug51834.doc",
     "its tables have cells continuing a vertical merge: each holds an empty paragraph here, LibreOffice writes "
     "them as covered cells"},
    {"document/Bug51890.doc",
     "text boxes: LibreOffice takes six paragraphs of shape text that are no text-box story here"},
    {"document/Bug52032_3.doc",
     "the main story has no field plex: its field codes are displayed as text"},
    {"document/Bug53380_1.doc",
     "not explained yet: a paragraph holding only \"(\" here (a symbol character?) is empty in LibreOffice"},
    {"document/Bug53453Section.doc",
     "a section mark is a paragraph of its own here; LibreOffice ends the section's paragraph there"},
    {"document/MarkAuthorsTable.doc",
     "revisions are tracked, so deleted text is displayed; LibreOffice leaves deletions out of the body"},
    {"document/ProblemExtracting.doc",
     "its tables have cells continuing a vertical merge: each holds an empty paragraph here, LibreOffice writes "
     "them as covered cells"},
    {"document/WithArtShapes.doc",
     "text boxes: LibreOffice reads WordArt strings as shape text; here they are no text box"},
    {"document/ca.kwsymphony.www_education_School_Concert_Seat_Booking_Form_2011-12.doc",
     "text boxes: LibreOffice takes WordArt-like shape text as the first box's text; that box is empty here"},
    {"document/cap.stanford.edu_profiles_viewbiosketch_facultyid=4009&name=m_maciver.doc",
     "its tables have cells continuing a vertical merge: each holds an empty paragraph here, LibreOffice writes "
     "them as covered cells"},
    {"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-4892412469968896.doc",
     "a damaged file (reduced by a fuzzer): LibreOffice shows a hyperlink field's code text that is hidden here"},
    {"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-4951943183990784.doc",
     "a damaged file (reduced by a fuzzer from the Travel Approval form, which reads as LibreOffice "
     "reads it): a paragraph is empty here where LibreOffice shows text"},
    {"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-6610789829836800.doc",
     "a damaged file: its field plex lies beyond the text, so field marks and codes differ"},
    {"document/endingnote.doc",
     "the endnote story ends with its closing paragraph mark, which follows the last note and belongs to none; "
     "LibreOffice has no such paragraph"},
    {"document/footnote.doc",
     "the note stories end with their closing paragraph mark, which follows the last note and belongs to none; "
     "LibreOffice has no such paragraph"},
    {"document/ob_is.doc",
     "text boxes: the model reads 35 paragraphs of text-box text, LibreOffice 31 (boxes inside groups)"},
    {"document/parentinvguid.doc",
     "its tables have cells continuing a vertical merge: each holds an empty paragraph here, LibreOffice writes "
     "them as covered cells"},
    {"document/test.doc",
     "not explained yet: a paragraph ends after \"a\" here; LibreOffice computes a sequence field inside it"},
    {"document/testPictures.doc",
     "text boxes: LibreOffice takes a shape's text that is no text-box story here"},
    {"hpsf/TestChineseProperties.doc",
     "its tables have cells continuing a vertical merge: each holds an empty paragraph here, LibreOffice writes "
     "them as covered cells"},
    {"poifs/20-Force-on-a-current-S00.doc",
     "not explained yet: an empty paragraph here where LibreOffice has the next paragraph's text"},
};

TEST(WordModelCorpus, StoriesBesideLibreOffice) {
  const std::vector<CorpusDoc> docs = LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<CorpusDoc> read;
  std::vector<std::string> files;
  for (const CorpusDoc& d : docs) {
    if (d.answer.compare(0, 3, "fib") != 0) continue;
    read.push_back(d);
    files.push_back(d.loaded);
  }
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_word_digest.py", files,
                                               &output));
  std::vector<DocumentDigest> digests = SplitDigest(output);
  ASSERT_EQ(digests.size(), read.size());
  std::map<std::string, const char*> known = kDigestDifferences;
  long compared = 0, same = 0, paragraphs = 0, commentParagraphs = 0;
  std::vector<std::string> notCompared, recomputing;
  std::string failures;
  for (size_t i = 0; i < read.size(); ++i) {
    const std::string name = read[i].path.substr(officina::test::CorpusDir().size() + 1);
    if (!digests[i].converted) {
      notCompared.push_back(name + " (LibreOffice: " + digests[i].reason + ")");
      continue;
    }
    OpenedDocument doc(read[i].loaded);
    const BrmResult rc = doc.Open();
    if (rc != NO_ERROR) {
      notCompared.push_back(name + " (refused by the model: " + std::to_string(rc) + ")");
      continue;
    }
    ++compared;
    if (!digests[i].recomputed.empty())
      recomputing.push_back(name + " (LibreOffice computes " + digests[i].recomputed + ")");
    std::string problem;
    const std::string difference = DocumentDifference(&doc.model, digests[i], &paragraphs, &problem);
    EXPECT_EQ("", problem) << name;
    const auto listed = known.find(name);
    if (listed == known.end()) {
      if (!difference.empty()) failures += "\n  " + name + ": " + difference;
    } else {
      if (difference.empty()) failures += "\n  " + name + " now reads as LibreOffice does: take it off the list";
      known.erase(listed);
    }
    if (difference.empty()) ++same;
    // The comments are compared in every document, also where an earlier story differs; the story's
    // closing paragraph mark, which follows the last comment and belongs to none, is left out.
    std::vector<std::string> ours = DisplayedParagraphs(&doc.model, kDomainComment, &problem);
    if (!ours.empty() && ours.back().empty()) ours.pop_back();
    const std::string comments = StoryDifference("comments", ours, digests[i].stories["comments"]);
    if (!comments.empty()) failures += "\n  " + name + ": " + comments;
    commentParagraphs += static_cast<long>(ours.size());
  }
  std::printf("stories beside LibreOffice: %ld documents compared, %ld the same, %ld paragraphs; comments: %ld "
              "paragraphs, each the same\n",
              compared, same, paragraphs, commentParagraphs);
  for (const std::string& r : recomputing) std::printf("  field results LibreOffice recomputes: %s\n", r.c_str());
  for (const std::string& n : notCompared) std::printf("  not compared: %s\n", n.c_str());
  for (const auto& k : kDigestDifferences) std::printf("  differs: %s (%s)\n", k.first.c_str(), k.second);
  EXPECT_TRUE(failures.empty()) << failures;
  for (const auto& k : known) ADD_FAILURE() << k.first << " is listed but was not compared";
  EXPECT_GT(compared, 60);
}

}  // namespace
}  // namespace lettrino::test
