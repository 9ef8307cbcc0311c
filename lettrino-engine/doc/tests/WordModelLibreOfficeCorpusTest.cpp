// Every Word 97-2003 document of the corpus the model opens, its stories' displayed text beside
// LibreOffice's reading of the same document (testsupport/lo_word_digest.py: one conversion of all
// documents, one cached run): per story, the paragraphs (row end marks not counted) hold the same
// text under the digest's normalisations. Documents known to differ are listed with the reason. The
// same digest gives the formats of the corpus and of the automatic-spacing fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/doc/tests/StructureDigest.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/FormatConverters.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/tests/support/CorpusDocs.h"
#include "lettrino-engine/tests/support/LibreOfficeDigest.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"

namespace lettrino::test {
namespace {

// Documents whose stories differ from LibreOffice's reading, and why.
const std::map<std::string, const char*> kDigestDifferences = {
    {"document/53379.doc",
     "table rows whose properties give three cells hold text for two (\"Molecular Weight\", paragraph 71 on): "
     "LibreOffice adds the third cell, empty, to each row"},
    {"document/64132.doc",
     "text boxes: the model reads three text-box paragraphs; LibreOffice imports the boxes without text-box content"},
    {"document/AIOOB-Tap.doc",
     "not explained yet: main paragraph 121 is a lone paragraph mark (cp 4513, after \"Afwijzing een bezwaar\", "
     "before a paragraph opening with a control character at cp 4514 and then \"BNBA006\"); LibreOffice has no "
     "empty paragraph there (its symbols read as LibreOffice reads them)"},
    {"document/Bug45877.doc",
     "a section mark is a paragraph of its own here (cp 815, the story's last but one paragraph); LibreOffice "
     "ends the section's paragraph there"},
    {"document/Bug47958.doc",
     "its tables have cells continuing a vertical merge: each holds an empty paragraph here, LibreOffice writes "
     "them as covered cells"},
    {"document/FloatingPictures.doc",
     "not explained yet: main paragraph 188 (after a manual page break, on a landscape page) is empty here where "
     "LibreOffice reads its sentence"},
    {"document/Fuzzed.doc",
     "a damaged copy of FloatingPictures.doc, with its difference: main paragraph 188 is empty here"},
    {"hpsf/TestShiftJIS.doc",
     "its 8-bit text is Shift-JIS (its fonts' character set), which the text conversion here lacks: main "
     "paragraph 24 (\"Update/ View/ Delete Agent\") reads empty"},
    {"document/Bug50936_1.doc",
     "a break character (cp 15823) after a drawn object inside a paragraph: LibreOffice ends a paragraph there, "
     "so from paragraph 83 on it has one empty paragraph more"},
    {"document/Bug51834.doc",
     "its tables have cells continuing a vertical merge: each holds an empty paragraph here, LibreOffice writes "
     "them as covered cells"},
    {"document/Bug51890.doc",
     "text boxes: LibreOffice takes six paragraphs of shape text that are no text-box story here"},
    {"document/Bug52032_3.doc",
     "the main story has no field plex: its field codes are displayed as text"},
    {"document/Bug53380_1.doc",
     "text boxes: the model reads six text-box paragraphs, LibreOffice none (the main story, symbols included, reads "
     "as LibreOffice reads it)"},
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
     "a dropped capital: the paragraph [324, 326) holds only its letter \"a\" in a frame (drop-cap sprm 0x442C, "
     "three lines); the file keeps it as a paragraph of its own, LibreOffice makes it the next paragraph's "
     "dropped capital (\"adsadasd...\")"},
    {"document/testPictures.doc",
     "text boxes: LibreOffice takes a shape's text that is no text-box story here"},
    {"hpsf/TestChineseProperties.doc",
     "its tables have cells continuing a vertical merge: each holds an empty paragraph here, LibreOffice writes "
     "them as covered cells"},
    {"poifs/20-Force-on-a-current-S00.doc",
     "a frame holding only an object character (the paragraph [951, 953), positioned by sprms 0x8418 and "
     "0x261B): LibreOffice turns it into a floating object without a paragraph; and the table after \"Graph "
     "slope = ...\", four rows of one cell and a row of two: LibreOffice lays every row on one grid of two "
     "columns and gives each one-cell row an empty first cell (four more empty paragraphs)"},
};

// The corpus documents the store loads and LibreOffice's digest of each, formats included: one cached
// run that both corpus tests share.
struct CorpusDigest {
  std::vector<CorpusDoc> read;
  std::vector<DocumentDigest> digests;
};

const CorpusDigest& LoadCorpusDigest() {
  static const CorpusDigest loaded = [] {
    CorpusDigest corpus;
    std::vector<std::string> args = {"--formats"};
    for (const CorpusDoc& d : LoadCorpusDocs()) {
      if (d.answer.compare(0, 3, "fib") != 0) continue;
      corpus.read.push_back(d);
      args.push_back(d.loaded);
    }
    std::string output;
    if (officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_word_digest.py", args,
                                        &output) == 0)
      corpus.digests = SplitDigest(output);
    return corpus;
  }();
  return loaded;
}

TEST(WordModelCorpus, StoriesBesideLibreOffice) {
  if (LoadCorpusDocs().empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::vector<CorpusDoc>& read = LoadCorpusDigest().read;
  std::vector<DocumentDigest> digests = LoadCorpusDigest().digests;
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

// Documents whose formats differ from LibreOffice's reading, and why.
const std::map<std::string, const char*> kFormatDifferences = {
    {"document/Bug51890.doc",
     "automatic space after turned off by a paragraph (paragraph 17: sprm 0x245C 0 with 240 twips after) "
     "whose style (\"Normal (Web)\") asks for it: LibreOffice keeps the style's 14 pt"},
    {"document/ob_is.doc",
     "a font LibreOffice names \"Pragmatica\" where the font table's name is \"PragmaticaWINCTT\""},
    {"document/Bug45877.doc",
     "its section mark (cp 815) is a paragraph of its own here, without stored properties (left-aligned), so "
     "the 15th paragraph, empty on both sides, is that mark here and the centred \"Intestazione 2\" "
     "paragraph after it in LibreOffice's reading (the text difference listed above)"},
    {"document/innertable.doc",
     "not explained yet: paragraph 4's first word is Courier New 10 pt here, Times New Roman 12 pt in "
     "LibreOffice's reading"},
    {"document/Bug53380_1.doc",
     "not explained yet: paragraphs of check-box answers (\"Yes No\", \"Section 3.1\", from paragraph 167 on) "
     "differ in bold, size and font"},
    {"document/au.edu.utas.www___data_assets_word_doc_0003_154335_International-Travel-Approval-Request-Form.doc",
     "character runs crossing a boundary between an 8-bit and a UTF-16 piece (file positions 3584 and 7168): "
     "the run [3533, 3714) gives 10 pt on both sides of cp 1024 here, LibreOffice 12 pt to the "
     "nine words after it; the bracketed paragraph after the second boundary (cp 2943) is bold there, no run "
     "of its file positions [7295, 7349) sets bold"},
    {"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-4951943183990784.doc",
     "a fuzzer-reduced copy of the Travel Approval form: the same nine words' size (a run crossing a piece "
     "boundary)"},
};

// The attribute names of a digest "R" line, in its order.
const char* const kWordAttributes[] = {"bold", "italic", "underline", "strike", "caps", "position", "size", "colour",
                                       "font"};

// The model's character format at a position in the digest's "R" form, read once per run.
class WordFormatReader {
 public:
  explicit WordFormatReader(DWordModelBase* model) : model_(model) {}
  std::vector<std::string> At(unsigned cp) {
    if (cp < start_ || cp >= end_) Read(cp);
    return fields_;
  }

 private:
  void Read(unsigned cp) {
    wdSmallCHP chp;
    fields_.assign(9, "?");
    start_ = end_ = 0;
    if (model_->GetCharacterFormat(kDomainMain, cp, &start_, &end_, &chp) != NO_ERROR) return;
    DCharFormat f;
    if (ConvertChpToCharFormat(&chp, &f, false, nullptr) != NO_ERROR) return;
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06X", f.colour & 0xFFFFFF);
    wdSmallFFN font;
    std::string name = "-";
    // A symbol is drawn in its own font.
    const unsigned fontIndex = chp.xchSym != 0 ? static_cast<uint16_t>(chp.ftcSym) : chp.ftcAscii;
    if (model_->GetFont(fontIndex, &font) == NO_ERROR && font.name.GetNumChars() != 0) {
      font.name.Convert(VString::kEncodingUTF8);
      name.assign(font.name.GetNarrowStringPointer(), font.name.GetNumBytes());
    }
    fields_ = {std::to_string(f.bold),
               std::to_string(f.italic),
               std::to_string(f.underline != 0 ? 1 : 0),
               std::to_string(f.strike || f.doubleStrike ? 1 : 0),
               std::to_string(f.allCaps ? 2 : f.smallCaps ? 1 : 0),
               std::to_string(f.verticalPosition),
               std::to_string(f.size),
               f.colour == 0 ? "-" : colour,
               name};
  }
  DWordModelBase* model_;
  unsigned start_ = 0, end_ = 0;
  std::vector<std::string> fields_;
};

// Counts of what was compared and of what differs, by attribute, with the first example of each.
struct FormatTally {
  long words = 0, paragraphs = 0;
  std::map<std::string, long> differing;
  std::map<std::string, std::string> example;
  void Differs(const std::string& attribute, const std::string& where, long count = 1) {
    if (differing[attribute] == 0) example[attribute] = where;
    differing[attribute] += count;
  }
};

// One main-story paragraph's format and its words' formats beside the digest's "Q" and "R" lines.
void CompareParagraphFormats(DWordModelBase* model, unsigned start, const std::vector<unsigned>& words,
                             const std::string& q, const std::vector<std::string>& r, const std::string& where,
                             WordFormatReader* reader, FormatTally* tally) {
  const std::vector<std::string> theirs = DigestFields(q);
  wdSmallPAP pap;
  if (theirs.size() == 7 && model->GetParagraphFormat(kDomainMain, start, nullptr, nullptr, &pap) == NO_ERROR) {
    ++tally->paragraphs;
    const char* const kAlign = "lcrj";
    if (pap.jc < 4 && theirs[0][0] != kAlign[pap.jc]) tally->Differs("alignment", where);
    const bool listed = theirs[6] == "1";
    const std::pair<const char*, double> lengths[] = {{"left indent", listed ? NAN : double(pap.dxaLeft)},
                                                      {"right indent", double(pap.dxaRight)},
                                                      {"first-line indent", listed ? NAN : double(pap.dxaLeft1)},
                                                      {"space before", double(pap.dyaBefore)},
                                                      {"space after", double(pap.dyaAfter)}};
    for (size_t k = 0; k < 5; ++k) {
      if (std::isnan(lengths[k].second) || theirs[k + 1] == "?") continue;
      if (std::fabs(lengths[k].second - std::stod(theirs[k + 1])) > 1.0)
        tally->Differs(lengths[k].first, where + " (" + std::to_string(int(lengths[k].second)) + " / " +
                                              theirs[k + 1] + ")");
    }
  }
  if (r.size() != words.size()) return;  // a paragraph with a recomputed field result has no words
  for (size_t w = 0; w < words.size(); ++w) {
    const std::vector<std::string> ours = reader->At(words[w]);
    const std::vector<std::string> other = DigestFields(r[w]);
    if (other.size() != 9) continue;
    ++tally->words;
    for (size_t k = 0; k < 9; ++k) {
      const std::string& mine = ours[k];
      const std::string their = k == 8 ? Unquoted(other[k]) : other[k];
      if (k == 7 && (mine == "-" || mine == "000000") && (their == "-" || their == "000000")) continue;
      if (mine != their)
        tally->Differs(kWordAttributes[k], where + " word " + std::to_string(w) + " (" + mine + " / " + their + ")");
    }
  }
}

// Every run's bold, italic, underline, strike, capitals, position, size, colour and font, and every
// paragraph's alignment, indents and spacing (within a twip) of the main story of every corpus document
// beside LibreOffice's reading (the digest's "Q" and "R" lines), where the paragraph's text is the same.
// Each attribute's differing count is printed with its first example; the documents listed differ for the
// reasons given, every other document must agree.
TEST(WordModelCorpus, FormatsBesideLibreOffice) {
  if (LoadCorpusDocs().empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::vector<CorpusDoc>& read = LoadCorpusDigest().read;
  const std::vector<DocumentDigest>& digests = LoadCorpusDigest().digests;
  ASSERT_EQ(digests.size(), read.size());
  FormatTally all;
  std::map<std::string, FormatTally> byDocument;
  std::map<std::string, const char*> known = kFormatDifferences;
  std::string failures;
  for (size_t i = 0; i < read.size(); ++i) {
    const std::string name = read[i].path.substr(officina::test::CorpusDir().size() + 1);
    const DocumentDigest& digest = digests[i];
    const auto story = digest.stories.find("main");
    if (!digest.converted || story == digest.stories.end()) continue;
    OpenedDocument doc(read[i].loaded);
    if (doc.Open() != NO_ERROR) continue;
    std::string problem;
    DisplayedWords words;
    const std::vector<std::string> ours = DisplayedParagraphs(&doc.model, kDomainMain, &problem, &words);
    if (!problem.empty()) continue;
    WordFormatReader reader(&doc.model);
    FormatTally& tally = byDocument[name];
    for (size_t p = 0; p < ours.size() && p < story->second.size() && p < digest.paragraphFormats.size(); ++p) {
      if (!DigestMatches(ours[p], story->second[p])) break;
      CompareParagraphFormats(&doc.model, words.paragraphStarts[p], words.wordStarts[p], digest.paragraphFormats[p],
                              digest.wordFormats[p], name + " paragraph " + std::to_string(p), &reader, &tally);
    }
    all.words += tally.words;
    all.paragraphs += tally.paragraphs;
    for (const auto& d : tally.differing) all.Differs(d.first, tally.example[d.first], d.second);
  }
  std::printf("formats beside LibreOffice: %zu documents, %ld paragraphs, %ld words compared\n", byDocument.size(),
              all.paragraphs, all.words);
  for (const auto& d : all.differing)
    std::printf("  %s differs %ld times, first %s\n", d.first.c_str(), d.second, all.example[d.first].c_str());
  for (const auto& d : byDocument) {
    long n = 0;
    for (const auto& a : d.second.differing) n += a.second;
    const auto listed = known.find(d.first);
    if (listed != known.end()) {
      if (n == 0) failures += "\n  " + d.first + " now reads as LibreOffice does: take it off the list";
      std::printf("  %s: %ld differences of %ld words and %ld paragraphs: %s\n", d.first.c_str(), n, d.second.words,
                  d.second.paragraphs, listed->second);
      known.erase(listed);
    } else if (n != 0) {
      for (const auto& a : d.second.differing)
        failures += "\n  " + d.first + ": " + a.first + " differs " + std::to_string(a.second) + " times, first " +
                    d.second.example.at(a.first);
    }
  }
  EXPECT_TRUE(failures.empty()) << failures;
  for (const auto& k : known) ADD_FAILURE() << k.first << " is listed but was not compared";
  EXPECT_GT(all.words, 10000);
}

// LibreOffice's digest of the fixtures the fixture tests below compare, formats included: one cached run
// that they share, each looking its documents up by name.
struct FixtureDigest {
  int status = -1;  // the oracle's exit status
  std::map<std::string, DocumentDigest> byName;
};

const FixtureDigest& LoadFixtureDigest() {
  static const FixtureDigest loaded = [] {
    const char* const names[] = {"auto_spacing.doc", "auto_spacing_browser.doc", "formats.doc",
                                 "digest.doc",       "tables.doc",               "links.doc",
                                 "toc.doc",          "edit_sections.doc"};
    const std::string folder = officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/";
    std::vector<std::string> args = {"--formats"};
    for (const char* name : names) args.push_back(folder + name);
    FixtureDigest fixtures;
    std::string output;
    fixtures.status =
        officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_word_digest.py", args, &output);
    const std::vector<DocumentDigest> digests = SplitDigest(output);
    if (fixtures.status == 0 && digests.size() == std::size(names))
      for (size_t i = 0; i < digests.size(); ++i) fixtures.byName[names[i]] = digests[i];
    return fixtures;
  }();
  return loaded;
}

// The fixture digest's documents of the given names in their order; fails when the digest lacks one.
void FixtureDigests(const std::vector<std::string>& names, std::vector<DocumentDigest>* digests) {
  const FixtureDigest& fixtures = LoadFixtureDigest();
  ASSERT_EQ(0, fixtures.status);
  digests->clear();
  for (const std::string& name : names) {
    const auto found = fixtures.byName.find(name);
    ASSERT_NE(found, fixtures.byName.end()) << name;
    digests->push_back(found->second);
  }
}

// Automatic space before and after on the fixtures of make_auto_spacing_docs.py (formats.doc whose
// Normal style asks for both; its Heading 1 paragraph, "Styled", has no base and asks for neither):
// fixed amounts as LibreOffice stores the document, a browser's with the fixed-spacing flag cleared
// (no space before the first paragraph, none after the list item that ends the document). Each
// paragraph's spacing equals the table's, read from LibreOffice's digest of the same files, and the
// digest's itself when LibreOffice is there.
TEST(WordModelAutoSpacing, SpacingAsLibreOfficeReadsIt) {
  const struct {
    const char* file;
    double before[6], after[6];
  } cases[] = {
      {"auto_spacing.doc", {100, 100, 100, 0, 100, 100}, {100, 100, 100, 0, 100, 100}},
      {"auto_spacing_browser.doc", {0, 280, 280, 0, 280, 280}, {280, 280, 280, 0, 280, 0}},
      {"formats.doc", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
  };
  const std::string fixtures = officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/";
  std::vector<DocumentDigest> digests;
  if (officina::test::LibreOfficeAvailable()) {
    std::vector<std::string> names;
    for (const auto& c : cases) names.push_back(c.file);
    ASSERT_NO_FATAL_FAILURE(FixtureDigests(names, &digests));
    ASSERT_EQ(std::size(cases), digests.size());
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    OpenedDocument doc(fixtures + c.file);
    ASSERT_EQ(NO_ERROR, doc.Open()) << c.file;
    std::string problem;
    DisplayedWords words;
    DisplayedParagraphs(&doc.model, kDomainMain, &problem, &words);
    ASSERT_EQ("", problem) << c.file;
    ASSERT_EQ(6u, words.paragraphStarts.size()) << c.file;
    for (size_t p = 0; p < 6; ++p) {
      wdSmallPAP pap;
      ASSERT_EQ(NO_ERROR, doc.model.GetParagraphFormat(kDomainMain, words.paragraphStarts[p], nullptr, nullptr, &pap));
      const std::string where = std::string(c.file) + " paragraph " + std::to_string(p);
      EXPECT_EQ(c.before[p], double(pap.dyaBefore)) << where;
      EXPECT_EQ(c.after[p], double(pap.dyaAfter)) << where;
      if (digests.empty()) continue;
      ASSERT_EQ(6u, digests[i].paragraphFormats.size()) << where;
      const std::vector<std::string> theirs = DigestFields(digests[i].paragraphFormats[p]);
      ASSERT_EQ(7u, theirs.size()) << where;
      EXPECT_NEAR(std::stod(theirs[4]), double(pap.dyaBefore), 1.0) << where;
      EXPECT_NEAR(std::stod(theirs[5]), double(pap.dyaAfter), 1.0) << where;
    }
  }
}

// Documents whose main-story structure differs from LibreOffice's reading, per kind, and why.
const std::map<std::pair<std::string, std::string>, const char*> kStructureDifferences = {
    {{"document/53379.doc", "tables"},
     "table rows whose properties give three cells hold text for two: LibreOffice adds the third cell, empty"},
    {{"poifs/20-Force-on-a-current-S00.doc", "tables"},
     "rows of one cell (-80 to 1,360 twips) in a table whose last row has two: LibreOffice fills each to its "
     "column grid with an empty cell ahead of the text"},
    {{"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-4951943183990784.doc", "tables"},
     "a damaged file (reduced by a fuzzer from the Travel Approval form): a paragraph is empty here where "
     "LibreOffice shows text, and it reads one row more"},
    {{"document/ob_is.doc", "link targets"},
     "its table of contents has no hyperlink fields, only page references with the \\h switch: LibreOffice "
     "makes each of the 13 entries a link to its heading"},
    {{"hpsf/TestChineseProperties.doc", "link targets"},
     "a link (cp 868, to rd.yahoo.com) whose result is a picture (INCLUDEPICTURE): LibreOffice links the "
     "picture, which the digest leaves out with the drawings"},
    {{"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-4892412469968896.doc", "link targets"},
     "a damaged file (reduced by a fuzzer): LibreOffice shows a hyperlink field's code text that is hidden "
     "here and reads a second link"},
    {{"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-6610789829836800.doc", "link targets"},
     "a damaged file: its field plex lies beyond the text, so the two mail links are fields here and "
     "text in LibreOffice"},
};

// The differing kinds of one document's structure, "" when it agrees; a failing query in *problem.
std::vector<std::string> DocumentStructureDifferences(const std::string& path, const DocumentDigest& digest,
                                                      std::string* problem) {
  OpenedDocument doc(path);
  if (doc.Open() != NO_ERROR) {
    *problem = "not opened";
    return {};
  }
  return StructureDifferences(ReadModelStructure(&doc.model, problem), digest);
}

// The main story's structure of every corpus document beside LibreOffice's reading (the digest's G, T, Y,
// H and K lines of the shared corpus run): each section's page width and height (within a twip; runs of
// one size as one), every table's rows, depths, cells and cell texts, every link's target and every
// page reference's bookmark. The documents listed differ in the kind named for the reason given; every
// other document must agree. The model keeps no page margins: the digest's are not compared.
TEST(WordModelCorpus, StructureBesideLibreOffice) {
  if (LoadCorpusDocs().empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::vector<CorpusDoc>& read = LoadCorpusDigest().read;
  const std::vector<DocumentDigest>& digests = LoadCorpusDigest().digests;
  ASSERT_EQ(digests.size(), read.size());
  std::map<std::pair<std::string, std::string>, const char*> known = kStructureDifferences;
  long documents = 0, sections = 0, tableLines = 0, links = 0, pageRefs = 0;
  std::string failures;
  for (size_t i = 0; i < read.size(); ++i) {
    const std::string name = read[i].path.substr(officina::test::CorpusDir().size() + 1);
    if (!digests[i].converted) continue;
    std::string problem;
    const std::vector<std::string> differences = DocumentStructureDifferences(read[i].loaded, digests[i], &problem);
    if (problem == "not opened") continue;
    EXPECT_EQ("", problem) << name;
    ++documents;
    sections += static_cast<long>(digests[i].pages.size());
    tableLines += static_cast<long>(digests[i].tables.size());
    links += static_cast<long>(digests[i].links.size());
    pageRefs += static_cast<long>(digests[i].pageRefs.size());
    for (size_t k = 0; k < differences.size(); ++k) {
      const auto listed = known.find({name, kStructureKinds[k]});
      if (listed == known.end()) {
        if (!differences[k].empty()) failures += "\n  " + name + ": " + kStructureKinds[k] + " " + differences[k];
        continue;
      }
      if (differences[k].empty())
        failures += "\n  " + name + ": " + kStructureKinds[k] +
                    " now read as LibreOffice reads them: take it off the list";
      else
        std::printf("  %s: %s differ (%s): %s\n", name.c_str(), kStructureKinds[k], listed->second,
                    differences[k].c_str());
      known.erase(listed);
    }
  }
  std::printf("structure beside LibreOffice: %ld documents, %ld section pages, %ld table and row lines, %ld link "
              "portions, %ld page references\n",
              documents, sections, tableLines, links, pageRefs);
  EXPECT_TRUE(failures.empty()) << failures;
  for (const auto& k : known)
    ADD_FAILURE() << k.first.first << " " << k.first.second << " is listed but was not compared";
  EXPECT_GT(documents, 60);
}

// The same comparison over the fixtures made by LibreOffice Writer's own scripts: nested tables three deep,
// sections of three page sizes, links to addresses and to bookmarks, a page reference and a table of
// contents (digest.doc), besides the table, link, contents and section fixtures; every kind agrees.
TEST(WordModelStructure, FixturesBesideLibreOffice) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string folder = officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/";
  const std::vector<std::string> names = {"digest.doc", "tables.doc", "links.doc", "toc.doc", "edit_sections.doc"};
  std::vector<DocumentDigest> digests;
  ASSERT_NO_FATAL_FAILURE(FixtureDigests(names, &digests));
  ASSERT_EQ(digests.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(digests[i].converted) << digests[i].reason;
    std::string problem;
    const std::vector<std::string> differences = DocumentStructureDifferences(folder + names[i], digests[i], &problem);
    ASSERT_EQ("", problem);
    for (size_t k = 0; k < differences.size(); ++k) EXPECT_EQ("", differences[k]) << kStructureKinds[k];
  }
  // What digest.doc holds, so that an empty reading on both sides cannot pass; its margins (which the model
  // does not keep) as its script set them: 2 and 2.5 cm, 1 inch, 1.5, 1, 2 and 1.2 cm.
  ASSERT_EQ(digests[0].pages.size(), 3u);
  const double kMargins[3][4] = {
      {1133.9, 1133.9, 1417.3, 1417.3}, {1440, 1440, 1440, 1440}, {850.4, 566.9, 1133.9, 680.3}};
  for (size_t p = 0; p < 3; ++p) {
    const std::vector<std::string> fields = DigestFields(digests[0].pages[p]);
    ASSERT_EQ(fields.size(), 6u) << digests[0].pages[p];
    for (size_t m = 0; m < 4; ++m)
      EXPECT_NEAR(std::atof(fields[m + 2].c_str()), kMargins[p][m], 1.0) << digests[0].pages[p];
  }
  EXPECT_EQ(digests[0].tables.size(), 9u);
  EXPECT_EQ(digests[0].links.size(), 5u);
  EXPECT_EQ(digests[0].pageRefs.size(), 1u);
}

}  // namespace
}  // namespace lettrino::test
