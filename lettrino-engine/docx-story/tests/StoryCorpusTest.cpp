// The main story of every corpus package the package rule recognises, scanned and read back with
// GetText, beside story_text_oracle.py (python3-docx's package reading and lxml; one cached run).
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-story/tests/StoryCorpus.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "package/tests/PartFile.h"
#include "lettrino-engine/docx/WordPackageRecognition.h"
#include "lettrino-engine/model/tests/support/FakeFib.h"
#include "lettrino-engine/docx-parts/DXmlEditablePlex.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/tests/support/HandDocument.h"
#include "platform/core/VString.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "package/zip/Unzip.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace story_test {

using lettrino::LvcEntry;

// The bytes of a zip entry.
bool EntryBytes(BrmZip::unzFile zip, const std::string& entry, std::string* bytes) {
  // Locating and opening must both succeed before anything is read, and the entry is closed on the
  // same condition. A missing entry gives false and leaves bytes as it was.
  bool ok = BrmZip::unzLocateFile(zip, entry.c_str(), 1) == BrmZip::kZipOk &&
            BrmZip::unzOpenCurrentFile(zip) == BrmZip::kZipOk;
  if (ok) {
    char buffer[65536];
    for (;;) {
      // A negative count is a read error: it turns the result false, though what was read so far
      // stays in bytes. Zero is the plain end of the entry.
      const int got = BrmZip::unzReadCurrentFile(zip, buffer, sizeof buffer);
      if (got < 0) ok = false;
      if (got <= 0) break;
      // The data is appended and bytes is not cleared first, so a caller that wants this entry
      // alone passes an empty string.
      bytes->append(buffer, static_cast<size_t>(got));
    }
    BrmZip::unzCloseCurrentFile(zip);
  }
  return ok;
}

// The package's main part entry and bytes when the package rule recognises it; with other, that entry's
// bytes as well.
bool RecognisedMainPart(const std::string& path, std::string* entry, std::string* bytes, const std::string& other,
                        std::string* otherBytes) {
  BrmZip::unzFile zip = BrmZip::unzOpen2(path.c_str(), nullptr);
  if (zip == nullptr) return false;
  // The rule fills in entry first, and the && makes sure its bytes are read only after that
  // succeeded.
  bool ok = lettrino::RecognizeWordXMLAsZipFile(zip, entry) == NO_ERROR && EntryBytes(zip, *entry, bytes);
  // A recognised package without the other entry also gives false, so with otherBytes set a false
  // result does not say which of the two failed. With otherBytes null the name in other is
  // ignored.
  if (ok && otherBytes != nullptr) ok = EntryBytes(zip, other, otherBytes);
  BrmZip::unzClose(zip);
  return ok;
}

// Paragraph ends (from base), depths and row/cell flags of the paragraphs from index first on.
std::string Ranges(const lettrino::DLvc& lvc, uint32_t first, uint32_t base) {
  // Later stories add their paragraphs to the same cache as the main story. First skips the
  // paragraphs of the stories before, and base makes the ends relative to the story's own start.
  // With base 10, a paragraph that ends at CP 12 at depth 1 without row or cell flags gives
  // "2:1:0".
  std::string ranges;
  for (uint32_t i = first; i < lvc.GetCount(); ++i) {
    uint32_t start = 0, end = 0;
    EXPECT_EQ(lvc.GetRangeByIndex(i, &start, &end, nullptr), NO_ERROR);
    // Flags other than row end and cell end are masked out below, so a difference in them does not
    // show in this comparison.
    const LvcEntry e = lvc.Entry(i);
    ranges += (i > first ? " " : "") + std::to_string(end - base) + ":" + std::to_string(e.depth) + ":" +
              std::to_string(e.flags & (LvcEntry::kRowEnd | LvcEntry::kCellEnd));
  }
  return ranges;
}

// Gives the ids in stored order with one space between them, and an empty string for no ids, the
// form the oracle's id lines are compared in.
std::string Joined(const std::vector<char*>& ids) {
  std::string out;
  for (const char* id : ids) out += (out.empty() ? "" : " ") + std::string(id);
  return out;
}

// The bookmarks as "start:end:name" (spaces of names as %20).
std::string BookmarkList(const lettrino::DBkmkMgr& manager) {
  std::string out;
  for (uint32_t i = 0; i < manager.GetCount(); ++i) {
    uint32_t first = 0, last = 0;
    VString name;
    EXPECT_EQ(manager.GetBookmarkRange(i, &first, &last), NO_ERROR);
    EXPECT_EQ(manager.GetBookmarkName(i, &name), NO_ERROR);
    // Room for three bytes of output per byte the string reports, and 8 to spare. The buffer
    // starts out full of NULs, so cutting it at the first NUL afterwards leaves just the name.
    std::string utf8(name.GetNumBytes() * 3 + 8, '\0');
    EXPECT_EQ(name.GetString(&utf8[0], static_cast<unsigned>(utf8.size()), VString::kEncodingUTF8), NO_ERROR);
    utf8.resize(std::strlen(utf8.c_str()));
    // The list separates bookmarks by spaces, so a space inside a name has to go: "my mark"
    // becomes "my%20mark". The loop ends because the replacement holds no space itself.
    for (size_t at; (at = utf8.find(' ')) != std::string::npos;) utf8.replace(at, 1, "%20");
    out += (i ? " " : "") + std::to_string(first) + ":" + std::to_string(last) + ":" + utf8;
  }
  return out;
}

// The first place two texts differ, for the failure message.
std::string FirstDifference(const std::string& ours, const std::string& theirs) {
  // When one text is the start of the other, this stops at the length of the shorter one.
  size_t i = 0;
  while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i]) ++i;
  // Shows up to 40 bytes the texts share and then the difference: for byte 250, bytes 210 to 309
  // of each. From is never past i, and i never past either end, so substr cannot throw.
  const size_t from = i > 40 ? i - 40 : 0;
  return "at byte " + std::to_string(i) + ": here ..." + ours.substr(from, 100) + " / oracle ..." + theirs.substr(from, 100);
}

// The styles part beside the main part (word/styles.xml for a part word/document.xml); false when the
// package has none.
bool StylesBytes(const std::string& path, const std::string& mainEntry, std::string* bytes) {
  BrmZip::unzFile zip = BrmZip::unzOpen2(path.c_str(), nullptr);
  if (zip == nullptr) return false;
  // A main part at the root of the package has no slash, and its styles part is then looked for as
  // plain "styles.xml".
  const size_t slash = mainEntry.rfind('/');
  const std::string entry = (slash == std::string::npos ? std::string() : mainEntry.substr(0, slash + 1)) + "styles.xml";
  const bool ok = EntryBytes(zip, entry, bytes);
  BrmZip::unzClose(zip);
  return ok;
}

// Every field of a character format, for comparing two.
std::string ChpFields(const lettrino::wdSmallCHP& c) {
  // The values are widened to uint32_t so that a byte-sized one prints as a number and not as a
  // character. The space after each keeps neighbours apart: 1 and 23 cannot read like 12 and 3.
  std::ostringstream out;
  for (uint32_t v : {uint32_t{c.flags}, uint32_t{c.flags2}, uint32_t{c.ftcAscii}, uint32_t{c.ftcFE}, uint32_t{c.ftcOther},
                     uint32_t{c.hps}, uint32_t{c.issIco}, c.fcPic, uint32_t{c.istd}, static_cast<uint32_t>(c.ftcSym),
                     uint32_t{c.xchSym}, c.cv, uint32_t{c.icoHighlight}, uint32_t{c.shd80}, uint32_t{c.ipat}, c.cvFore,
                     c.cvBack, uint32_t{c.kul}})
    out << v << ' ';
  return out.str();
}

// The final format of every character and paragraph of the scanned main story resolves through the
// package's styles part; every run's range holds the character asked for.
void CheckFormats(const std::string& path, const std::string& entry, const std::string& runs, StoryPart* story,
                  const std::string& name, long* formatted, long* resolvedRuns, long* readOnLookups) {
  // A package without a styles part is left out quietly: none of the three counters moves for it.
  std::string stylesXml;
  if (!StylesBytes(path, entry, &stylesXml)) return;
  officina::test::PartFile stylesFile(stylesXml);
  lettrino::DXmlStylesPart styles;
  // The stream is lent to the shared load parameters for this one load and taken back below,
  // because stylesFile ends with this function while the story goes on.
  story->params.partStream = &stylesFile.stream;
  ASSERT_EQ(styles.Load(&story->params, nullptr), NO_ERROR) << name;
  story->params.partStream = nullptr;
  // The sources must be in place before the lookups below, which resolve through these styles.
  story->part.SetFormatSources(&styles, nullptr);
  const uint32_t length = story->Length();
  struct Answer {
    uint32_t first, end;
    lettrino::wdSmallCHP chp;
  };
  // The walk front to back reads on inside paragraphs of more runs than the character format cache
  // holds: the runs whose lookup read on, and the last run before each, are kept for a second look.
  std::vector<Answer> readOn;
  Answer last{};
  for (uint32_t cp = 0; cp < length; ++cp) {
    // Whether a lookup reads on has to be worked out before it is made, since the lookup itself
    // may change the cache and the resume point. It reads on when the cache has no answer for cp,
    // cp lies inside the resume point's range, and the resume point is not already past cp.
    const lettrino::FormatResume& resume = story->part.GetFormatResume();
    const bool readsOn = !story->part.FindCachedCharFormat(cp, nullptr) && resume.valid && resume.first <= cp &&
                         cp < resume.end && resume.cp <= cp;
    Answer a{};
    ASSERT_EQ(story->part.GetCharacterFormat(cp, &story->fields, &a.first, &a.end, &a.chp), NO_ERROR)
        << name << " cp " << cp;
    // The range is half open: a run from 3 to 7 answers for CPs 3 to 6, and 7 belongs to the next
    // one.
    ASSERT_TRUE(a.first <= cp && cp < a.end) << name << " cp " << cp;
    if (readsOn) {
      ++*readOnLookups;
      // The run before is kept as well, so that both sides of the place where reading resumed are
      // checked again.
      readOn.push_back(last);
      readOn.push_back(a);
    }
    last = a;
  }
  // Each of them read afresh from its paragraph's start (the caches emptied) answers the same.
  for (const Answer& a : readOn) {
    // Cleared for every answer, not once before the loop, or one lookup could be served from what
    // the previous one left in the caches.
    story->part.ClearCache();
    Answer fresh{};
    ASSERT_EQ(story->part.GetCharacterFormat(a.first, &story->fields, &fresh.first, &fresh.end, &fresh.chp), NO_ERROR)
        << name << " cp " << a.first;
    EXPECT_EQ(fresh.end, a.end) << name << " cp " << a.first;
    EXPECT_EQ(ChpFields(fresh.chp), ChpFields(a.chp)) << name << " cp " << a.first;
  }
  // The cache holds the main story's paragraphs alone at this point, because the caller checks
  // formats before it parses the note stories. One lookup at the first CP stands for the whole
  // paragraph.
  for (uint32_t i = 0; i < story->lvc.GetCount(); ++i) {
    uint32_t first = 0, end = 0;
    ASSERT_EQ(story->lvc.GetRangeByIndex(i, &first, &end, nullptr), NO_ERROR);
    lettrino::wdSmallPAP pap;
    ASSERT_EQ(story->part.GetParagraphFormat(first, &pap), NO_ERROR) << name << " paragraph " << i;
  }
  // Bold, italic and size of every character of each run the oracle resolves.
  for (const std::string& run : Words(runs == "-" ? std::string() : runs)) {
    // A run reads "first:end:bold:italic:size". For "0:5:1:0:24", CPs 0 to 4 must be bold, not
    // italic and have an hps of 24. A lone "-" stands for no runs.
    unsigned first = 0, end = 0, bold = 0, italic = 0, size = 0;
    ASSERT_EQ(std::sscanf(run.c_str(), "%u:%u:%u:%u:%u", &first, &end, &bold, &italic, &size), 5) << name;
    // The walk also stops at the end of our own text, so an oracle run that reaches further does
    // not ask for CPs the story lacks.
    for (uint32_t cp = first; cp < end && cp < length; ++cp) {
      lettrino::wdSmallCHP chp;
      ASSERT_EQ(story->part.GetCharacterFormat(cp, &story->fields, nullptr, nullptr, &chp), NO_ERROR) << name;
      EXPECT_EQ((chp.flags & lettrino::kChpBold) != 0, bold != 0) << name << " cp " << cp;
      EXPECT_EQ((chp.flags & lettrino::kChpItalic) != 0, italic != 0) << name << " cp " << cp;
      EXPECT_EQ(chp.hps, size) << name << " cp " << cp;
    }
    ++*resolvedRuns;
  }
  // Detached before the styles are unloaded and go out of scope, because the caller parses the
  // note stories with the same part afterwards.
  story->part.SetFormatSources(nullptr, nullptr);
  styles.UnLoad(true);
  *formatted += length;
}

// Every content control's content the oracle found, and every field's begin and end character, lies
// in a non-editable range; the ranges follow each other. Gives the number of controls with content.
long CheckNonEditable(lettrino::DXmlEditablePlex& editable, const std::u16string& text, const std::string& controls,
                      const std::string& name) {
  EXPECT_EQ(editable.CheckRanges(), NO_ERROR) << name;
  // With the scan over, no range may still be waiting for its end.
  EXPECT_EQ(editable.GetOpenDepth(), 0u) << name;
  // True when one single non-editable range reaches from cp to end; two adjoining ranges would not
  // do. The flag starts as editable, so a call that leaves it untouched does not count as locked.
  auto locked = [&](uint32_t cp, uint32_t end) {
    uint32_t rangeEnd = 0;
    uint16_t flag = lettrino::DXmlEditablePlex::kEditable;
    return editable.GetRangeByOffset(cp, nullptr, &rangeEnd, &flag) == NO_ERROR &&
           flag == lettrino::DXmlEditablePlex::kNotEditable && rangeEnd >= end;
  };
  long counted = 0;
  for (const std::string& control : Words(controls)) {
    unsigned first = 0, end = 0;
    EXPECT_EQ(std::sscanf(control.c_str(), "%u:%u", &first, &end), 2) << name;
    // Controls without content hold no characters to ask about, so they are neither checked nor
    // counted.
    if (end <= first) continue;
    EXPECT_TRUE(locked(first, end)) << name << " content control " << control;
    ++counted;
  }
  // Just the two outer field characters, 19 and 21, are asked about; a 20 between them is passed
  // over.
  for (uint32_t cp = 0; cp < text.size(); ++cp)
    if (text[cp] == 19 || text[cp] == 21) EXPECT_TRUE(locked(cp, cp + 1)) << name << " field character at " << cp;
  return counted;
}

TEST(StoryCorpus, MainStoriesBesidePythonDocx) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::vector<std::string> packages = StoryCorpusPackages(corpus + "/document");
  // A corpus that has shrunk or was not unpacked properly fails here instead of passing with
  // little compared.
  ASSERT_GT(packages.size(), 60u);
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx-story/tests/story_text_oracle.py", packages,
                   &output));
  // The oracle answers in the order of the packages: a line starting with "F " for each, followed
  // by its answer lines. The first such line is read ahead here, so at the top of the loop line
  // holds the header of the package at hand.
  std::istringstream lines(output);
  std::string line;
  std::getline(lines, line);
  long formatted = 0, resolvedRuns = 0, readOnLookups = 0;
  long controls = 0;
  long recognised = 0, compared = 0, stories = 0, characters = 0, paragraphs = 0, bookmarkCount = 0;
  std::vector<std::string> notCompared;
  for (const std::string& path : packages) {
    const std::string name = path.substr(path.rfind('/') + 1);
    // Stops the test if the answers and the packages have fallen out of step; everything after
    // would be compared with the wrong document.
    ASSERT_EQ(0u, line.rfind("F ", 0)) << name << ": " << line;
    const std::string head = Rest(line);
    std::vector<std::string> answer;
    while (std::getline(lines, line) && line.rfind("F ", 0) != 0) answer.push_back(line);
    std::string entry, bytes;
    // Skipping is possible from here on because the answer lines have been consumed and line
    // already holds the next package's header.
    if (!RecognisedMainPart(path, &entry, &bytes)) continue;
    ++recognised;
    // A "- " in place of the entry means the oracle has no answer and gives its reason; the
    // package is listed at the end and does not fail the test.
    if (head.rfind("- ", 0) == 0) {
      notCompared.push_back(name + " (python3-docx: " + head.substr(2) + ")");
      continue;
    }
    ASSERT_EQ(head, entry) << name;
    // Eight lines describe the main story: text, paragraph ranges, footnote ids, endnote ids,
    // comment ids, bookmarks, format runs and content controls. Every further story adds three:
    // head, text and ranges. 14 lines thus mean two further stories.
    ASSERT_GE(answer.size(), 8u) << name;
    ASSERT_EQ((answer.size() - 8) % 3, 0u) << name;
    lettrino::test::FakeFib fib;
    // Built without scanning, so that the fib, the bookmark manager and the editable plex can be
    // attached before ParseFile runs.
    StoryPart story(bytes, false);
    story.objects.fib = &fib;
    // The bookmark manager of a hand-made document of the oracle's main story length.
    const size_t mainUnits = Rest(answer[0]).empty() ? 0 : Words(answer[0]).size() - 1;
    lettrino::test::HandDocument hand(officina::test::MakeTempDir());
    // One less than the number of words on the oracle's text line: six words give a length of 5,
    // and an empty line gives 0.
    hand.SetStory(lettrino::DFib::kCcpText, static_cast<int32_t>(mainUnits));
    ASSERT_EQ(hand.Open(), NO_ERROR) << name;
    lettrino::DBkmkMgr bookmarks;
    ASSERT_EQ(bookmarks.Load(hand.Params(), nullptr), NO_ERROR) << name;
    story.objects.bookmarks = &bookmarks;
    lettrino::DXmlEditablePlex editable;
    story.objects.editable = &editable;
    story.scanned = story.part.ParseFile(&story.objects, &story.finished);
    ASSERT_EQ(story.scanned, NO_ERROR) << name;
    EXPECT_TRUE(story.finished) << name;
    const std::u16string text = story.Text();
    const std::string ours = HexUnits(text);
    EXPECT_EQ(ours, Rest(answer[0])) << name << " " << FirstDifference(ours, Rest(answer[0]));
    const std::string ranges = Ranges(story.lvc, 0, 0);
    EXPECT_EQ(ranges, Rest(answer[1])) << name << " " << FirstDifference(ranges, Rest(answer[1]));
    EXPECT_EQ(Joined(story.objects.footnoteIds), Rest(answer[2])) << name;
    EXPECT_EQ(Joined(story.objects.endnoteIds), Rest(answer[3])) << name;
    EXPECT_EQ(Joined(story.objects.commentIds), Rest(answer[4])) << name;
    // One field character in the story's field plex per 19, 20 and 21 of the text.
    const auto marks = std::count_if(text.begin(), text.end(), [](char16_t u) { return u >= 19 && u <= 21; });
    EXPECT_EQ(story.fields.GetCount(), static_cast<uint32_t>(marks)) << name;
    EXPECT_EQ(story.footnotes.GetCount(), story.objects.footnoteIds.size()) << name;
    const std::string bookmarkList = BookmarkList(bookmarks);
    EXPECT_EQ(bookmarkList, Rest(answer[5])) << name;
    bookmarkCount += bookmarks.GetCount();
    // Has to come before the note stories, because it walks every paragraph in the cache and
    // expects main story paragraphs there.
    CheckFormats(path, entry, Rest(answer[6]), &story, name, &formatted, &resolvedRuns, &readOnLookups);
    controls += CheckNonEditable(editable, text, Rest(answer[7]), name);
    // Recorded now because the next story's start is taken from the fib's total: with a main text
    // of 120 characters, the footnotes begin at CP 120.
    fib.lengths[lettrino::kDomainMain] = static_cast<int32_t>(text.size());
    // The other stories have field plexes of their own and no bookmarks in this document.
    story.objects.fields = nullptr;
    story.objects.bookmarks = nullptr;
    // The note stories in the order of the CPs: footnotes, comments, endnotes.
    for (size_t s = 8; s + 2 < answer.size(); s += 3) {
      // The head's second word is the kind of story, the third the package entry it is read from
      // and the fourth whether the oracle found it ("ok" or "missing").
      const std::vector<std::string> head = Words(answer[s]);
      ASSERT_EQ(head.size(), 4u) << name;
      const uint32_t start = static_cast<uint32_t>(fib.GetTotalTextCount());
      const uint32_t firstParagraph = story.lvc.GetCount();
      // Text boxes are parsed from the main part itself, so this branch needs no other entry and
      // leaves before one is opened.
      if (head[1] == "textboxes") {
        lettrino::DRangePlex boxes;
        ASSERT_EQ(boxes.LoadStored(109, nullptr, 0), NO_ERROR);
        ASSERT_EQ(story.part.ParseTextboxes(&story.objects, &boxes), NO_ERROR) << name;
        const uint32_t length = story.part.StoryProgress();
        // The plex ends up with one entry more than the story has text boxes: three boxes give
        // four.
        EXPECT_EQ(boxes.GetCount(), story.textboxes.GetCount() + 1) << name;
        // Nothing is read back for an empty story; its text is taken as empty.
        const std::string boxText = HexUnits(length == 0 ? std::u16string() : StoryPart::Text(&story.part, start, length));
        EXPECT_EQ(boxText, Rest(answer[s + 1])) << name << " text boxes " << FirstDifference(boxText, Rest(answer[s + 1]));
        EXPECT_EQ(Ranges(story.lvc, firstParagraph, start), Rest(answer[s + 2])) << name << " text boxes";
        ++stories;
        characters += length;
        continue;
      }
      std::string mainEntry, mainBytes, noteBytes;
      // The package is opened again for the notes' bytes. The main part comes along into strings
      // of its own that are not used further.
      ASSERT_TRUE(RecognisedMainPart(path, &mainEntry, &mainBytes, head[2], &noteBytes)) << name << " " << head[2];
      const bool comments = head[1] == "comments";
      const lettrino::DomainType kind = head[1] == "footnotes" ? lettrino::kDomainFootnote
                                        : comments             ? lettrino::kDomainComment
                                                               : lettrino::kDomainEndnote;
      // The comment references as points, one per comment id the main text gave.
      lettrino::DFndRef commentPoints;
      ASSERT_EQ(commentPoints.LoadStored(kXmlFootnoteRef, nullptr, 0), NO_ERROR);
      for (uint32_t i = 0; comments && i < story.objects.commentIds.size(); ++i) {
        // The points are simply 0, 1, 2 and so on, not the CPs of the references in the main text.
        // For footnotes and endnotes the loop does not run and the plex stays empty.
        const uint32_t cps[2] = {i, i + 1};
        ASSERT_EQ(commentPoints.AppendRawData(1, cps, nullptr), NO_ERROR);
      }
      // The casts give all branches the common base type, which the conditional operator needs
      // when the plex types differ.
      lettrino::DPlex* references = kind == lettrino::kDomainFootnote ? static_cast<lettrino::DPlex*>(&story.footnotes)
                                    : comments                        ? static_cast<lettrino::DPlex*>(&commentPoints)
                                                                      : static_cast<lettrino::DPlex*>(&story.endnotes);
      lettrino::DRangePlex texts;
      ASSERT_EQ(texts.LoadStored(comments ? 105 : kind == lettrino::kDomainFootnote ? 101 : 103, nullptr, 0), NO_ERROR);
      lettrino::DXmlRefDocPart* notes = story.LoadNotes(noteBytes);
      const BrmResult parsed = notes->ParseFile(&story.objects, kind, references, &texts, true);
      EXPECT_EQ(parsed == NO_ERROR ? "ok" : "missing", head[3]) << name << " " << head[1] << " " << parsed;
      // A notes part reported as missing is still compared, text and ranges included. After any
      // other failure there is no story to compare, and the next one is taken.
      if (parsed != NO_ERROR && parsed != lettrino::DXmlRefDocPart::kNotesMissing) continue;
      const uint32_t length = notes->StoryProgress();
      // Moves the start of the next story past this one: 120 main characters and 30 of footnotes
      // put the comments at 150.
      fib.lengths[kind] = static_cast<int32_t>(length);
      const std::string noteText = HexUnits(length == 0 ? std::u16string() : StoryPart::Text(notes, start, length));
      EXPECT_EQ(noteText, Rest(answer[s + 1])) << name << " " << head[1] << " " << FirstDifference(noteText, Rest(answer[s + 1]));
      const std::string noteRanges = Ranges(story.lvc, firstParagraph, start);
      EXPECT_EQ(noteRanges, Rest(answer[s + 2])) << name << " " << head[1];
      ++stories;
      characters += length;
    }
    // Unloaded while the hand-made document whose parameters it was loaded with still exists.
    bookmarks.UnLoad(true);
    ++compared;
    characters += static_cast<long>(text.size());
    paragraphs += story.lvc.GetCount();
  }
  std::printf("stories beside python3-docx: %ld packages recognised, %ld compared, %ld note stories, %ld characters, "
              "%ld paragraphs, %ld bookmarks, %ld characters formatted through the styles part, %ld runs beside the oracle's cascade, "
              "%ld format lookups read on inside their paragraph, %ld content controls not editable\n",
              recognised, compared, stories, characters, paragraphs, bookmarkCount, formatted, resolvedRuns,
              readOnLookups, controls);
  for (const std::string& n : notCompared) std::printf("  not compared: %s\n", n.c_str());
  // These floors keep the test from passing when nearly every package was skipped, or when no
  // lookup took the read-on path that CheckFormats looks at twice.
  EXPECT_GT(compared, 50);
  EXPECT_GT(readOnLookups, 0);
}

}  // namespace story_test
