// The .docx model's read accessors over every corpus package it opens, beside story_text_oracle.py
// (python3-docx's package layer and lxml; one cached run): each note and comment reference's range,
// text and mark text, each text box anchor's range and text, each hyperlink's target, each
// picture's bytes and size, and the main story's tracked insertions and deletions with their authors.
#include <dirent.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/docx/tests/XmlModelReads.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/model/tests/support/RevisionWalk.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/strings/DSttbfRMark.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace xml_model_reads_corpus {

using lettrino::DomainType;

// An unreadable folder gives an empty list, which the test turns into a skip. readdir promises no
// order, so the names are sorted: the oracle gets the paths in this order and its answers are
// paired with them by position.
std::vector<std::string> Packages(const std::string& folder) {
  std::vector<std::string> out;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // The three tails are five characters long, so one fixed compare length serves them. The size
    // test keeps size() - 5 from wrapping below zero and leaves out a file called just ".docx".
    for (const char* tail : {".docx", ".docm", ".dotx"})
      if (name.size() > 5 && name.compare(name.size() - 5, 5, tail) == 0) out.push_back(folder + "/" + name);
  }
  closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

// Empty pieces in the middle are kept, but getline yields nothing after a last separator: "a::b"
// gives three pieces, "a:b:" gives two, and an empty text gives none.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string piece; std::getline(in, piece, separator);) out.push_back(piece);
  return out;
}

using xml_model_test::Unquoted;

// One package's accessor lines, by kind ("X footnotes" etc. keep their story word), and the text of
// each note story and of the text boxes story ("T footnotes", "T textboxes": code units in hex).
std::map<std::string, std::vector<std::string>> AccessorLines(const std::vector<std::string>& lines) {
  std::map<std::string, std::vector<std::string>> out;
  std::string story;
  for (const std::string& line : lines) {
    // The story name stays set until the next S line, so a T line takes the name of the S line
    // before it.
    if (line.rfind("S ", 0) == 0) story = Split(line, ' ')[1];
    if (line.rfind("T ", 0) == 0 && !story.empty()) out["T " + story] = Split(line.substr(2), ' ');
    // S, T and F lines stop here, since their letters are not in the list; a T line has been
    // stored just above by then.
    if (line.size() < 2 || line[1] != ' ' || std::string("XYHGV").find(line[0]) == std::string::npos) continue;
    std::vector<std::string> words = Split(line.substr(2), ' ');
    std::string key(1, line[0]);
    // X and V lines carry a story or kind word first, which moves into the key: "X footnotes
    // 5:0:11:1" becomes key "X footnotes" with the entry "5:0:11:1". Y, H and G keep the bare
    // letter as key.
    if ((line[0] == 'X' || line[0] == 'V') && !words.empty()) {
      key += " " + words[0];
      words.erase(words.begin());
    }
    // Revision lines count when empty too: the model must have none then.
    if (line[0] == 'V') out[key];
    // Here a key comes into being with its first entry, so an X, Y, H or G line without entries
    // leaves no key and the test runs no check for it.
    for (const std::string& word : words)
      if (!word.empty()) out[key].push_back(word);
  }
  return out;
}

// The story's characters [start, end) as the oracle's hex units.
std::string StoryUnits(lettrino::DXmlWordModel& model, DomainType story, unsigned start, unsigned end) {
  VString text;
  if (end <= start) return std::string();
  if (model.GetText(story, start, end - start, &text) != NO_ERROR) return "(unreadable)";
  std::string out;
  // Eight bytes hold the space, six hex digits and the terminator; snprintf would cut anything
  // longer instead of writing past the buffer.
  char unit[8];
  for (unsigned i = 0; i < text.GetNumChars(); ++i) {
    std::snprintf(unit, sizeof unit, i == 0 ? "%x" : " %x", static_cast<unsigned>(text.GetUCharAt(i)));
    out += unit;
  }
  return out;
}

// The oracle's units [start, end) of a story's T line.
std::string OracleUnits(const std::vector<std::string>& units, unsigned start, unsigned end) {
  std::string out;
  for (unsigned i = start; i < end && i < units.size(); ++i) out += (i > start ? " " : "") + units[i];
  return out;
}

// Sums over the whole run, printed at the end. Of these, opened also has to pass a lower bound;
// the others are there for the report.
struct Counts {
  long packages = 0, opened = 0, references = 0, anchors = 0, links = 0, pictures = 0, revisions = 0;
};

// The tracked insertions ("ins") or deletions the scan put in the model's plex, within the main story,
// as "first:end:author" (author URL-quoted), ranges of one author that follow each other joined.
void CheckRevisions(lettrino::DXmlWordModel& model, const std::string& kind, const std::vector<std::string>& theirs,
                    const std::string& name, Counts* counts) {
  lettrino::DTrackChangePlex* insertions = nullptr;
  lettrino::DTrackChangePlex* deletions = nullptr;
  lettrino::DSttbfRMark* authors = nullptr;
  unsigned mainEnd = 0;
  ASSERT_EQ(model.GetRevisionObjects(&insertions, &deletions, &authors), NO_ERROR);
  ASSERT_EQ(model.GetDomainRange(lettrino::kDomainMain, nullptr, &mainEnd), NO_ERROR);
  // Any kind word other than "ins" is compared with the deletions.
  lettrino::DTrackChangePlex* plex = kind == "ins" ? insertions : deletions;
  ASSERT_TRUE(plex != nullptr && authors != nullptr) << name;
  std::vector<lettrino::TrackChangeRange> joined;
  for (uint32_t i = 0; i < plex->GetCount(); ++i) {
    uint32_t first = 0, end = 0;
    lettrino::TrackChangeEntry entry{};
    ASSERT_EQ(plex->GetRangeByIndex(i, &first, &end, &entry), NO_ERROR) << name;
    // Entries without an author (a negative index) and ranges that begin at or past the end of the
    // main story don't take part. With mainEnd 100, a range 100 to 105 is dropped, and 90 to 120
    // is cut to 90 to 100 by the next line.
    if (entry.author < 0 || first >= mainEnd) continue;
    end = std::min<uint32_t>(end, mainEnd);
    // Looks at the last joined range alone, so it relies on the plex giving its ranges in
    // ascending order. For one author 5 to 8 and 8 to 12 become 5 to 12; a gap or a change of
    // author starts a new range.
    if (!joined.empty() && joined.back().end == first && joined.back().author == entry.author)
      joined.back().end = end;
    else
      joined.push_back({first, end, entry.author, 0});
  }
  std::vector<std::string> ours;
  for (const lettrino::TrackChangeRange& range : joined) {
    VString author;
    EXPECT_EQ(authors->GetRMarkAuthor(static_cast<uint32_t>(range.author), &author), NO_ERROR) << name;
    ours.push_back(std::to_string(range.first) + ":" + std::to_string(range.end) + ":" +
                   lettrino::test::RevisionQuoted(author));
  }
  // The lists are compared whole, order included, so a missing, extra or differently split range
  // fails. An empty oracle list demands that the model has none.
  EXPECT_EQ(ours, theirs) << name << " " << kind;
  counts->revisions += static_cast<long>(theirs.size());
}

// An entry is "cp:start:end:mark": the reference's CP in the main story, the note's range in its
// own story, and the URL-quoted mark text. It is checked forwards, from the reference to range,
// text and mark, and then backwards, from the note's start to the reference.
void CheckReferences(lettrino::DXmlWordModel& model, const std::string& story, const std::vector<std::string>& entries,
                     const std::vector<std::string>& units, const std::string& name, Counts* counts) {
  // A story word that is neither footnotes nor endnotes is taken as comments.
  const DomainType kind = story == "footnotes" ? lettrino::kDomainFootnote
                          : story == "endnotes" ? lettrino::kDomainEndnote
                                                : lettrino::kDomainComment;
  for (const std::string& entry : entries) {
    const std::vector<std::string> f = Split(entry, ':');
    ASSERT_EQ(f.size(), 4u) << name << " " << entry;
    const unsigned cp = static_cast<unsigned>(std::stoul(f[0]));
    unsigned start = 0, end = 0, reference = 0;
    ASSERT_EQ(xml_model_reads::NoteRange(model, kind, cp, &start, &end), NO_ERROR) << name << " " << story << " " << entry;
    EXPECT_EQ(std::to_string(start) + ":" + std::to_string(end), f[1] + ":" + f[2]) << name << " " << story;
    // The same CPs index the model's story and the oracle's T line, so this compares the note's
    // text even where the range check above has already failed.
    EXPECT_EQ(StoryUnits(model, kind, start, end), OracleUnits(units, start, end)) << name << " " << story << " " << entry;
    VString text;
    const BrmResult rc = kind == lettrino::kDomainFootnote ? model.GetFootnoteReferenceText(lettrino::kDomainMain, cp, &text)
                         : kind == lettrino::kDomainEndnote ? model.GetEndnoteReferenceText(lettrino::kDomainMain, cp, &text)
                                                            : model.GetAnnotationReferenceText(lettrino::kDomainMain, cp, &text);
    ASSERT_EQ(rc, NO_ERROR) << name << " " << story << " " << entry;
    // "%3F" is a URL-quoted question mark. For such an entry the mark text is not compared, while
    // the call must still succeed and range and offset are still checked.
    if (f[3] != "%3F") EXPECT_EQ(xml_model_reads::Narrow(text), Unquoted(f[3])) << name << " " << story;
    // An empty note has no CP of its own from which to ask for its reference.
    if (end > start) {
      const BrmResult back = kind == lettrino::kDomainFootnote ? model.GetFootnoteReferenceOffset(kind, start, &reference)
                             : kind == lettrino::kDomainEndnote ? model.GetEndnoteReferenceOffset(kind, start, &reference)
                                                                : model.GetAnnotationReferenceOffset(kind, start, &reference);
      ASSERT_EQ(back, NO_ERROR) << name << " " << story << " " << entry;
      EXPECT_EQ(reference, cp) << name << " " << story;
    }
    ++counts->references;
  }
}

// An entry is "cp:start:end": the anchor's CP in the main story and the range of its text in the
// text box story, which the units describe.
void CheckAnchors(lettrino::DXmlWordModel& model, const std::vector<std::string>& entries,
                  const std::vector<std::string>& units, const std::string& name, Counts* counts) {
  for (const std::string& entry : entries) {
    const std::vector<std::string> f = Split(entry, ':');
    ASSERT_EQ(f.size(), 3u) << name << " " << entry;
    unsigned start = 0, end = 0;
    ASSERT_EQ(model.GetTextboxRange(lettrino::kDomainMain, static_cast<unsigned>(std::stoul(f[0])), &start, &end),
              NO_ERROR)
        << name << " " << entry;
    EXPECT_EQ(std::to_string(start) + ":" + std::to_string(end), f[1] + ":" + f[2]) << name;
    EXPECT_EQ(StoryUnits(model, lettrino::kDomainTextbox, start, end), OracleUnits(units, start, end)) << name << " " << entry;
    ++counts->anchors;
  }
}

// The name of the bookmark at index, "" when there is none.
std::string BookmarkName(lettrino::DXmlWordModel& model, int32_t index) {
  lettrino::DBkmkMgr* bookmarks = nullptr;
  VString text;
  if (index < 0 || model.GetBookmarkManagerPointer(&bookmarks) != NO_ERROR || bookmarks == nullptr ||
      bookmarks->GetBookmarkName(static_cast<uint32_t>(index), &text) != NO_ERROR)
    return std::string();
  return xml_model_reads::Narrow(text);
}

// An entry is "cp:kind:target". Kind 0 is an external address, kind 1 an anchor to be found among
// the bookmarks, and for any other kind the model must report no link.
void CheckLinks(lettrino::DXmlWordModel& model, const std::vector<std::string>& entries, const std::string& name,
                Counts* counts) {
  for (const std::string& entry : entries) {
    const std::vector<std::string> f = Split(entry, ':');
    // Pieces after the third are allowed but not read.
    ASSERT_GE(f.size(), 3u) << name << " " << entry;
    lettrino::DFieldInfo info;
    ASSERT_EQ(model.GetFieldInformation(lettrino::kDomainMain, static_cast<unsigned>(std::stoul(f[0])), &info), NO_ERROR)
        << name << " " << entry;
    const std::string target = Unquoted(f[2]);
    if (f[1] == "0") {
      VString address;
      ASSERT_EQ(info.GetType(), lettrino::DFieldInfo::kExternalHyperlink) << name << " " << entry;
      ASSERT_EQ(info.GetExternalHyperlinkData(&address), NO_ERROR);
      EXPECT_EQ(xml_model_reads::Narrow(address), target) << name;
    } else if (f[1] == "1" && info.GetType() == lettrino::DFieldInfo::kInternalHyperlink) {
      // If the call leaves the index untouched, -1 makes BookmarkName return "" instead of the
      // name of bookmark 0.
      int32_t index = -1;
      info.GetInternalHyperlinkData(&index);
      EXPECT_EQ(BookmarkName(model, index), target) << name << " " << entry;
    } else if (f[1] == "1") {
      // An anchor that names no bookmark gives no link.
      EXPECT_EQ(info.GetType(), lettrino::DFieldInfo::kNone) << name << " " << entry;
    } else {
      EXPECT_EQ(info.GetType(), lettrino::DFieldInfo::kNone) << name << " " << entry;
    }
    ++counts->links;
  }
}

// An entry is "cp:size:crc:width:height". A "-" as size means that there is no picture to read,
// and a "-" as width means that the dimensions are not compared.
void CheckPictures(lettrino::DXmlWordModel& model, const std::vector<std::string>& entries, const std::string& name,
                   Counts* counts) {
  for (const std::string& entry : entries) {
    const std::vector<std::string> f = Split(entry, ':');
    ASSERT_EQ(f.size(), 5u) << name << " " << entry;
    lettrino::GraphicType graphic{};
    ASSERT_EQ(model.GetGraphic(lettrino::kDomainMain, static_cast<unsigned>(std::stoul(f[0])), false, &graphic), NO_ERROR)
        << name << " " << entry;
    const auto release = [](IBrmStream* s) { s->ReleaseStream(); };
    // The stream is the caller's to give back through ReleaseStream, not delete. The holder does
    // so on each way out, including the return inside a failed ASSERT_, and does nothing for a
    // null stream.
    std::unique_ptr<IBrmStream, decltype(release)> stream(graphic.stream, release);
    if (f[1] == "-") {
      EXPECT_EQ(stream, nullptr) << name << " " << entry;
      // A reference without picture data has been checked by now, but it is not added to the
      // picture count.
      continue;
    }
    ASSERT_NE(stream, nullptr) << name << " " << entry;
    const std::string bytes = xml_model_reads::ReadAll(stream.get());
    // The inner call with a null buffer gives zlib's starting value, the outer one runs over the
    // bytes. Size and checksum stand in for the bytes themselves, which the oracle's text lines
    // don't carry.
    const unsigned long crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                                    static_cast<uInt>(bytes.size()));
    EXPECT_EQ(std::to_string(bytes.size()) + ":" + std::to_string(crc), f[1] + ":" + f[2]) << name << " " << entry;
    if (f[3] != "-") {
      EXPECT_EQ(std::to_string(graphic.width) + ":" + std::to_string(graphic.height), f[3] + ":" + f[4])
          << name << " " << entry;
    }
    ++counts->pictures;
  }
}

// Runs the oracle once over the sorted packages, cuts its output into one answer per package, then
// opens each package in the model and hands each kind of line to its check.
TEST(XmlModelReadsCorpus, AccessorsBesidePythonDocx) {
  const std::string folder = officina::test::SourceDir() + "/../shared/corpus/document";
  const std::vector<std::string> packages = Packages(folder);
  if (packages.empty()) GTEST_SKIP() << "no corpus at " << folder;
  std::vector<std::string> args = {"--accessors"};
  args.insert(args.end(), packages.begin(), packages.end());
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx-story/tests/story_text_oracle.py", args, &output));
  std::vector<std::vector<std::string>> answers;
  for (const std::string& line : Split(output, '\n')) {
    // An F line opens the next package's answer, and the lines up to the next F line belong to it.
    // Anything printed before the first F line is dropped.
    if (line.rfind("F ", 0) == 0) answers.emplace_back();
    if (!answers.empty()) answers.back().push_back(line);
  }
  // Answers and packages are paired by index from here on, so a single missing answer would
  // compare the later packages with the wrong lines.
  ASSERT_EQ(answers.size(), packages.size());
  Counts counts;
  std::vector<std::string> notOpened;
  for (size_t i = 0; i < packages.size(); ++i) {
    const std::string name = packages[i].substr(packages[i].rfind('/') + 1);
    // Such an answer takes the package out before the model opens it, and it doesn't count as a
    // package either.
    if (answers[i][0].rfind("F - ", 0) == 0) continue;
    ++counts.packages;
    xml_model_test::OpenedPackage package(packages[i]);
    const BrmResult opened = package.Open();
    // A package the model doesn't open is no failure by itself: its name and error code are
    // printed at the end, and the bound on opened limits how many there can be.
    if (opened != NO_ERROR) {
      notOpened.push_back(name + " " + std::to_string(opened));
      continue;
    }
    ++counts.opened;
    const auto lines = AccessorLines(answers[i]);
    const std::vector<std::string> none;
    for (const auto& kind : lines) {
      if (kind.first[0] == 'X') {
        const std::string story = kind.first.substr(2);
        // Without a T line the units are empty, so a note that does have text fails the
        // comparison.
        CheckReferences(package.model, story, kind.second, lines.count("T " + story) ? lines.at("T " + story) : none,
                        name, &counts);
      }
      if (kind.first == "Y")
        CheckAnchors(package.model, kind.second, lines.count("T textboxes") ? lines.at("T textboxes") : none, name,
                     &counts);
      if (kind.first == "H") CheckLinks(package.model, kind.second, name, &counts);
      if (kind.first == "G") CheckPictures(package.model, kind.second, name, &counts);
      if (kind.first[0] == 'V') CheckRevisions(package.model, kind.first.substr(2), kind.second, name, &counts);
    }
  }
  std::printf("model reads beside python3-docx: %ld packages, %ld opened, %ld note and comment references, %ld text box "
              "anchors, %ld hyperlinks, %ld pictures, %ld tracked ranges\n",
              counts.packages, counts.opened, counts.references, counts.anchors, counts.links, counts.pictures,
              counts.revisions);
  for (const std::string& n : notOpened) std::printf("  not opened: %s\n", n.c_str());
  // At least 41 packages must open. Otherwise a run in which nearly all of them failed to open
  // would pass for want of checks.
  EXPECT_GT(counts.opened, 40);
}

}  // namespace xml_model_reads_corpus
