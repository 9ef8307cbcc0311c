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
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"

namespace xml_model_test {

// Packages whose stories differ from LibreOffice's reading, and why.
struct KnownDifference {
  const char* name;
  const char* reason;
};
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

// A story's character in the digest's normalised form: controls (field, note, picture and cell marks)
// go, white space and breaks become a space, soft hyphens go and non-breaking hyphens become "-".
void DigestAppend(char16_t unit, std::u16string* text) {
  if (unit == 9 || unit == 10 || unit == 11 || unit == 12 || unit == 14 || unit == 0xa0 || unit == 0x2007 ||
      unit == 0x202f) {
    *text += u' ';
  } else if (unit == 30 || unit == 0x2011) {
    *text += u'-';
  } else if (unit >= 32 && unit != 0xad) {
    *text += unit;
  }
}

// UTF-8 of UTF-16 units with runs of spaces made one and the ends trimmed.
std::string DigestText(const std::u16string& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t code = units[i];
    if (code >= 0xd800 && code < 0xdc00 && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] < 0xe000)
      code = 0x10000 + ((code - 0xd800) << 10) + (units[++i] - 0xdc00);
    if (code == ' ' && (out.empty() || out.back() == ' ')) continue;
    char bytes[5] = {0, 0, 0, 0, 0};
    VString::EncodeUTF8Char(code, bytes);
    out += bytes;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Whether text is what the digest's quoted paragraph gives, a bare "*" standing for any text.
bool DigestMatches(const std::string& text, const std::string& quoted) {
  std::vector<std::string> pieces;
  for (size_t from = 0;;) {
    const size_t star = quoted.find('*', from);
    pieces.push_back(Unquoted(quoted.substr(from, star == std::string::npos ? std::string::npos : star - from)));
    if (star == std::string::npos) break;
    from = star + 1;
  }
  if (pieces.size() == 1) return text == pieces[0];
  if (text.compare(0, pieces.front().size(), pieces.front()) != 0) return false;
  size_t at = pieces.front().size();
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    at = text.find(pieces[i], at);
    if (at == std::string::npos) return false;
    at += pieces[i].size();
  }
  const std::string& last = pieces.back();
  return text.size() >= at + last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0;
}

// The story's paragraphs as the reader sees them: the displayed characters of each (no field codes,
// no deleted or hidden text); a paragraph whose mark is not displayed runs on into the next; row end
// marks are no paragraphs. A failing read is described in *problem.
std::vector<std::string> DisplayedParagraphs(lettrino::DXmlWordModel* model, lettrino::DomainType story,
                                             std::string* problem) {
  std::vector<std::string> paragraphs;
  unsigned start = 0, end = 0;
  lettrino::DLvc* lvc = nullptr;
  VString text;
  if (model->GetDomainRange(story, &start, &end) != NO_ERROR || model->GetLvcPointer(&lvc) != NO_ERROR ||
      lvc == nullptr || (end > 0 && model->GetText(story, 0, end, &text) != NO_ERROR) || text.GetNumChars() != end) {
    *problem = "story " + std::to_string(story) + " unreadable";
    return paragraphs;
  }
  const uint32_t base = model->GetDomainManager()->StoryStart(story);
  std::u16string pending;
  for (unsigned cp = 0; cp < end;) {
    uint32_t index = 0, first = 0, last = 0;
    if (lvc->GetRangeIndex(base + cp, &index) != NO_ERROR ||
        lvc->GetRangeByIndex(index, &first, &last, nullptr) != NO_ERROR || last <= base + cp) {
      *problem = "no paragraph at cp " + std::to_string(cp) + " of story " + std::to_string(story);
      return paragraphs;
    }
    const unsigned paragraphEnd = std::min<unsigned>(last - base, end);
    const bool rowEnd = (lvc->Entry(index).flags & lettrino::LvcEntry::kRowEnd) != 0;
    bool markShown = false;
    while (cp < paragraphEnd) {
      unsigned from = 0, to = 0, kind = 0;
      bool shown = false;
      if (model->GetDisplayableRange(story, cp, &from, &to, &shown, &kind) != NO_ERROR || to <= cp) {
        *problem = "displayable range at cp " + std::to_string(cp) + " of story " + std::to_string(story);
        return paragraphs;
      }
      to = std::min(to, paragraphEnd);
      for (unsigned i = cp; shown && !rowEnd && i < to; ++i)
        if (i + 1 < paragraphEnd) DigestAppend(static_cast<char16_t>(text.GetUCharAt(i)), &pending);
      if (to == paragraphEnd) markShown = shown;
      cp = to;
    }
    if (rowEnd || !markShown) continue;
    paragraphs.push_back(DigestText(pending));
    pending.clear();
  }
  if (!pending.empty()) paragraphs.push_back(DigestText(pending));
  return paragraphs;
}

// The first difference of our story's paragraphs from the digest's ("" when none).
std::string StoryDifference(const std::string& story, const std::vector<std::string>& ours,
                            const std::vector<std::string>& theirs) {
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
    if (DigestMatches(ours[i], theirs[i])) continue;
    const std::string other = Unquoted(theirs[i]);
    size_t at = 0;
    while (at < ours[i].size() && at < other.size() && ours[i][at] == other[at]) ++at;
    at = at > 30 ? at - 30 : 0;
    return story + " paragraph " + std::to_string(i) + ": \"" + ours[i].substr(at, 80) + "\" / LibreOffice \"" +
           other.substr(at, 80) + "\"";
  }
  if (ours.size() != theirs.size())
    return story + ": " + std::to_string(ours.size()) + " paragraphs / LibreOffice " + std::to_string(theirs.size());
  return std::string();
}

// One package's digest: each story's quoted paragraphs, and the field kinds LibreOffice recomputed.
struct PackageDigest {
  std::map<std::string, std::vector<std::string>> stories;
  std::string recomputed;
};

TEST(XmlModelCorpus, StoriesBesideLibreOffice) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::vector<std::string> packages = story_test::StoryCorpusPackages(corpus + "/document");
  ASSERT_GT(packages.size(), 60u);
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_word_digest.py",
                                               packages, &output));
  std::istringstream lines(output);
  std::string line;
  std::getline(lines, line);
  std::map<std::string, std::string> known;
  for (const KnownDifference& k : kLibreOfficeDigestDifferences)
    if (*k.name != '\0') known[k.name] = k.reason;
  const std::pair<const char*, lettrino::DomainType> kinds[] = {{"main", lettrino::kDomainMain},
                                                                {"footnotes", lettrino::kDomainFootnote},
                                                                {"endnotes", lettrino::kDomainEndnote},
                                                                {"comments", lettrino::kDomainComment},
                                                                {"textboxes", lettrino::kDomainTextbox}};
  long compared = 0, same = 0, paragraphs = 0;
  std::vector<std::string> recomputing, unconverted;
  for (const std::string& path : packages) {
    const std::string name = path.substr(path.rfind('/') + 1);
    ASSERT_EQ(0u, line.rfind("F ", 0)) << name << ": " << line;
    const bool converted = line.rfind("F - ", 0) != 0;
    if (!converted) unconverted.push_back(line.substr(4));
    PackageDigest digest;
    std::vector<std::string>* story = nullptr;
    while (std::getline(lines, line) && line.rfind("F ", 0) != 0) {
      if (line.rfind("S ", 0) == 0) story = &digest.stories[story_test::Words(line)[1]];
      if (line.rfind("P ", 0) == 0 && story != nullptr) story->push_back(story_test::Rest(line));
      if (line.rfind("W ", 0) == 0)
        digest.recomputed += (digest.recomputed.empty() ? "" : " ") + story_test::Rest(line);
    }
    VFile probe;
    probe.Init(path.c_str());
    if (!converted || lettrino::DXmlWordModel::RecognizeWordXMLFile(&probe) != NO_ERROR) continue;
    OpenedPackage package(path);
    if (package.Open() != NO_ERROR) continue;
    ++compared;
    if (!digest.recomputed.empty()) recomputing.push_back(name + " (LibreOffice computes " + digest.recomputed + ")");
    std::string difference;
    for (const auto& kind : kinds) {
      std::string problem;
      const std::vector<std::string> ours = DisplayedParagraphs(&package.model, kind.second, &problem);
      ASSERT_EQ("", problem) << name;
      difference = StoryDifference(kind.first, ours, digest.stories[kind.first]);
      paragraphs += static_cast<long>(ours.size());
      if (!difference.empty()) break;
    }
    const auto listed = known.find(name);
    if (listed == known.end()) {
      EXPECT_EQ("", difference) << name;
    } else {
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
  for (const auto& k : known) ADD_FAILURE() << k.first << " is listed but was not compared";
  EXPECT_GT(compared, 50);
}

}  // namespace xml_model_test
