/*
 * Checks that a story edited in place ends up in the state that a scan of its bytes gives. The
 * edited part is flushed and read back, a second StoryPart is built from those bytes, and the two
 * are compared by paragraphs, byte offsets, formats, plexes, markers and text. Each check returns
 * an empty string for a match and otherwise a message, so the checks chain and stop at the first
 * difference. Structures are turned into text first, which lets one string serve both for
 * comparing and for the message. CheckStoryConsistency is the widest entry: it can also run the
 * part's undo and redo and then compare once more.
 */
#include "lettrino-engine/docx-story/tests/StoryConsistencyCheck.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace story_test {

// Flushing comes before the size is taken, so the bytes read are those of the part after its
// edits. A failed flush gives a readable text in place of the bytes, which then shows up as a
// mismatch in the caller's comparison.
std::string StoryBytes(StoryPart* story) {
  if (story->part.Flush() != NO_ERROR) return "(flush failed)";
  unsigned size = 0;
  story->partStream.GetSize(&size);
  std::string out(size, '\0');
  unsigned got = 0;
  if (size > 0) story->partFile.ReadAt(0, size, &out[0], &got);
  // A read that delivers fewer bytes than asked shortens the string, so no zero padding from its
  // construction is left at the end.
  out.resize(got);
  return out;
}

// The part and its byte cache open their changes together, the part first. If the part refuses,
// the cache is not touched. EndChange closes them in the same order.
BrmResult StartChange(StoryPart* story) {
  BrmResult result = story->part.StartChange();
  if (result == NO_ERROR) result = story->byteCache.StartChange();
  return result;
}

BrmResult EndChange(StoryPart* story) {
  BrmResult result = story->part.EndChange();
  if (result == NO_ERROR) result = story->byteCache.EndChange();
  return result;
}

namespace {

// The first count paragraphs of the edited caches against the scanned ones.
std::string CompareParagraphs(lettrino::DLvc* lvc, lettrino::DXmlByteCache* byteCache, StoryPart* fresh,
                              uint32_t count) {
  // The caller makes sure that both sides hold at least count paragraphs. In each pair, index 0 is
  // the edited side and index 1 the scanned one.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t first[2] = {}, end[2] = {};
    lettrino::LvcEntry entry[2];
    lvc->GetRangeByIndex(i, &first[0], &end[0], &entry[0]);
    fresh->lvc.GetRangeByIndex(i, &first[1], &end[1], &entry[1]);
    const std::string at = "paragraph " + std::to_string(i);
    if (first[0] != first[1] || end[0] != end[1])
      return at + ": [" + std::to_string(first[0]) + ", " + std::to_string(end[0]) + ") edited, [" +
             std::to_string(first[1]) + ", " + std::to_string(end[1]) + ") scanned";
    // Comparing the raw bytes covers the whole entry, so a field added to LvcEntry is checked
    // without a change here.
    if (std::memcmp(&entry[0], &entry[1], sizeof entry[0]) != 0) return at + ": entries differ";
    uint32_t offset[2] = {};
    if (byteCache->GetEntry(i, &offset[0]) != NO_ERROR || fresh->byteCache.GetEntry(i, &offset[1]) != NO_ERROR)
      return at + ": byte cache entry unreadable";
    if (offset[0] != offset[1])
      return at + ": byte offset " + std::to_string(offset[0]) + " edited, " + std::to_string(offset[1]) + " scanned";
  }
  return "";
}

}  // namespace

// For a caller that holds the caches and the text itself instead of a StoryPart. Formats, plexes
// and markers are not compared here.
std::string CompareMainStoryWithFreshScan(lettrino::DLvc* lvc, lettrino::DXmlByteCache* byteCache,
                                          const std::u16string& text, const std::string& bytes) {
  StoryPart fresh(bytes);
  if (fresh.scanned != NO_ERROR) return "the fresh scan failed with " + std::to_string(fresh.scanned);
  const uint32_t count = fresh.lvc.GetCount();
  // The edited side may hold more paragraphs than the scan, but not fewer. With 4 edited and 3
  // scanned, paragraphs 0 to 2 are compared and the extra one is let through; the texts must still
  // be equal as a whole.
  if (lvc->GetCount() < count) return "paragraphs: fewer than the scan's " + std::to_string(count);
  const std::string problem = CompareParagraphs(lvc, byteCache, &fresh, count);
  if (!problem.empty()) return problem;
  const std::u16string scanned = fresh.Text();
  if (text != scanned)
    return "text: \"" + officina::test::Utf8(text) + "\" edited, \"" + officina::test::Utf8(scanned) + "\" scanned";
  return "";
}

std::string CheckWellFormed(const std::string& bytes) {
  // Looked up once per process. Where the tool is not installed, the check passes for any bytes,
  // so an empty result does not prove that the XML was parsed.
  static const bool installed = access("/usr/bin/xmllint", X_OK) == 0;
  if (!installed) return "";
  const std::string folder = officina::test::MakeTempDir();
  const std::string path = folder + "/part.xml";
  if (!officina::test::WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()))) return "cannot write";
  std::string output;
  const int status = officina::test::RunCommand({"/usr/bin/xmllint", "--noout", path}, &output);
  // The file has to go before the folder, since rmdir removes only empty folders. Both are removed
  // whatever the tool's verdict.
  std::remove(path.c_str());
  rmdir(folder.c_str());
  return status == 0 ? "" : "not well formed: " + output;
}

namespace {

// The members of a format the lookups fill, as text, for comparing and for the message.
std::string ConsistencyFormatText(const lettrino::wdSmallCHP& c) {
  std::string out;
  // Only the members listed here are compared, so a new member that a lookup fills must be added
  // by hand. The space after each value keeps neighbours apart: 1 and 23 would otherwise read like
  // 12 and 3.
  for (uint32_t v : {uint32_t{c.flags}, uint32_t{c.flags2}, uint32_t{c.ftcAscii}, uint32_t{c.ftcFE}, uint32_t{c.ftcOther},
                     uint32_t{c.hps}, uint32_t{c.issIco}, c.fcPic, uint32_t{c.istd}, static_cast<uint32_t>(c.ftcSym),
                     uint32_t{c.xchSym}, c.cv, uint32_t{c.icoHighlight}, uint32_t{c.shd80}, uint32_t{c.ipat}, c.cvFore,
                     c.cvBack, uint32_t{c.kul}})
    out += std::to_string(v) + " ";
  return out;
}

std::string ConsistencyFormatText(const lettrino::wdSmallPAP& p) {
  std::string out;
  // The values are widened to int64_t so that signed and unsigned members fit one list without
  // changing value.
  for (int64_t v : {int64_t{p.istd}, int64_t{p.jc}, int64_t{p.fKeep}, int64_t{p.fKeepFollow}, int64_t{p.fPageBreakBefore},
                    int64_t{p.ilvl}, int64_t{p.fNoLnn}, int64_t{p.ilfo}, int64_t{p.fSideBySide}, int64_t{p.fNoAutoHyph},
                    int64_t{p.fWidowControl}, int64_t{p.dxaRight}, int64_t{p.dxaLeft}, int64_t{p.dxaLeft1},
                    int64_t{p.dyaLine}, int64_t{p.fMultLinespace}, int64_t{p.dyaBefore}, int64_t{p.dyaAfter},
                    int64_t{p.fInTable}, int64_t{p.fTtp}, int64_t{p.fInnerTableCell}, int64_t{p.fInnerTtp},
                    int64_t{p.itap}, int64_t{p.itbdMac}})
    out += std::to_string(v) + " ";
  // Only the tab stops in use are written, as position:descriptor, so leftovers beyond itbdMac
  // cannot cause a difference. The second bound keeps the index inside the arrays.
  for (int i = 0; i < p.itbdMac && i < lettrino::kMaxTabStops; ++i)
    out += std::to_string(p.rgdxaTab[i]) + ":" + std::to_string(p.rgtbd[i]) + " ";
  return out;
}

// The points (or ranges) of a plex with their entries' bytes, as text.
std::string ConsistencyPlexText(const lettrino::DPlex& plex, bool ranges) {
  std::string out;
  std::vector<uint8_t> entry(plex.GetMemorySize());
  for (uint32_t i = 0; i < plex.GetCount(); ++i) {
    uint32_t first = 0, end = 0;
    const BrmResult result =
        ranges ? static_cast<const lettrino::DRangePlex&>(plex).GetRangeByIndex(i, &first, &end, entry.data())
               : static_cast<const lettrino::DPointPlex&>(plex).GetPointByIndex(i, &first, entry.data());
    if (result != NO_ERROR) return out + "(unreadable)";
    // A point at 5 with entry bytes 1 and 0 becomes "5:1.0. ", and a range from 0 to 12 with the
    // same entry becomes "0-12:1.0. ".
    out += std::to_string(first) + (ranges ? "-" + std::to_string(end) : std::string()) + ":";
    for (uint8_t b : entry) out += std::to_string(b) + ".";
    out += " ";
  }
  return out;
}

// A story length beyond any test story's: the bookmarks' document has no story of its own to measure.
constexpr int32_t kBookmarkStoryLength = 1 << 24;

// Bookmarks are written in index order, so two managers with the same bookmarks in a different
// order do not match.
std::string ConsistencyBookmarkText(const lettrino::DBkmkMgr& bookmarks) {
  std::string out;
  for (uint32_t i = 0; i < bookmarks.GetCount(); ++i) {
    uint32_t first = 0, last = 0;
    VString name;
    if (bookmarks.GetBookmarkRange(i, &first, &last) != NO_ERROR || bookmarks.GetBookmarkName(i, &name) != NO_ERROR)
      return out + "(unreadable)";
    std::u16string units;
    for (unsigned c = 0; c < name.GetNumChars(); ++c) units.push_back(static_cast<char16_t>(name.GetUCharAt(c)));
    out += officina::test::Utf8(units) + "[" + std::to_string(first) + "," + std::to_string(last) + "] ";
  }
  return out;
}

}  // namespace

// Works only once the folder is empty. As hand is built from folder.path, folder must be declared
// before it; members are destroyed in reverse, so hand is gone by the time this runs.
StoryMarkers::Folder::~Folder() { rmdir(path.c_str()); }

StoryMarkers::StoryMarkers() : folder{officina::test::MakeTempDir()}, hand(folder.path) {
  hand.SetStory(lettrino::DFib::kCcpText, kBookmarkStoryLength);
}

// The body runs before any member is destroyed, so both managers are unloaded while hand and the
// folder still exist. The order is the reverse of loading.
StoryMarkers::~StoryMarkers() {
  comments.UnLoad(true);
  bookmarks.UnLoad(true);
}

// Both managers must be loaded before the parse, which receives them through the story's objects.
// The story keeps these pointers afterwards, so this object has to outlive their use.
BrmResult StoryMarkers::Scan(StoryPart* story) {
  BrmResult result = hand.Open();
  if (result == NO_ERROR) result = bookmarks.Load(hand.Params(), nullptr);
  if (result == NO_ERROR) result = comments.Load(hand.Params(), lettrino::DAndRef::kReferenceKind);
  if (result != NO_ERROR) return result;
  story->objects.bookmarks = &bookmarks;
  story->objects.commentRefs = &comments;
  // The result is also kept in the story, so a later look at scanned sees this parse.
  story->scanned = story->part.ParseFile(&story->objects, &story->finished);
  return story->scanned;
}

// Both managers get the same position and count, which keeps bookmarks and comment references in
// step with one text edit.
BrmResult StoryMarkers::AddText(uint32_t cp, int32_t count) {
  BrmResult result = bookmarks.AddText(cp, count);
  if (result == NO_ERROR) result = comments.AddText(cp, count);
  return result;
}

// A side without bookmarks or comment references has nothing to compare and counts as a match, so
// a story scanned without markers passes.
std::string CompareMarkers(StoryPart* story, StoryPart* fresh) {
  if (story->objects.bookmarks == nullptr || fresh->objects.bookmarks == nullptr) return "";
  std::string edited = ConsistencyBookmarkText(*story->objects.bookmarks);
  std::string scanned = ConsistencyBookmarkText(*fresh->objects.bookmarks);
  if (edited != scanned) return "bookmarks: " + edited + "edited, " + scanned + "scanned";
  if (story->objects.commentRefs == nullptr || fresh->objects.commentRefs == nullptr) return "";
  const lettrino::DAndRef* comments[2] = {story->objects.commentRefs, fresh->objects.commentRefs};
  std::string texts[2];
  // Three plexes make up the comments: the references themselves and the first and last points.
  // The labels show in the message which of them differs.
  for (int i = 0; i < 2; ++i)
    texts[i] = "references " + ConsistencyPlexText(*comments[i], false) + "starts " +
               ConsistencyPlexText(comments[i]->FirstPlex(), false) + "ends " +
               ConsistencyPlexText(comments[i]->LastPlex(), false);
  return texts[0] == texts[1] ? "" : "comments: " + texts[0] + "edited, " + texts[1] + "scanned";
}

std::string CompareFormats(StoryPart* story, StoryPart* fresh) {
  if (story->part.StylesSource() == nullptr) return "";
  // Both parts must resolve formats against the same sources, or equal bytes could give different
  // formats. The fresh part borrows them from the story.
  fresh->part.SetFormatSources(story->part.StylesSource(), story->part.NumbersSource());
  fresh->part.SetPackageSources(story->part.FontsSource(), story->part.RelationshipsSource());
  // Field codes are looked up in a field plex that matches the bytes.
  lettrino::DFld* fields = story->fieldsInStep ? &story->fields : &fresh->fields;
  std::string problem;
  const uint32_t length = story->Length();
  // Every position is asked, not just the start of each run. For a run [0, 5) the lookups at 0 to
  // 4 must all give the same bounds and format on both sides, which also catches a cache that is
  // wrong only in the middle of a run.
  for (uint32_t cp = 0; cp < length && problem.empty(); ++cp) {
    uint32_t first[2] = {}, end[2] = {};
    lettrino::wdSmallCHP chp[2];
    if (story->part.GetCharacterFormat(cp, fields, &first[0], &end[0], &chp[0]) != NO_ERROR ||
        fresh->part.GetCharacterFormat(cp, &fresh->fields, &first[1], &end[1], &chp[1]) != NO_ERROR)
      problem = "character format of cp " + std::to_string(cp) + " unreadable";
    else if (first[0] != first[1] || end[0] != end[1] || ConsistencyFormatText(chp[0]) != ConsistencyFormatText(chp[1]))
      problem = "character format of cp " + std::to_string(cp) + ": [" + std::to_string(first[0]) + ", " +
                std::to_string(end[0]) + ") " + ConsistencyFormatText(chp[0]) + "edited, [" + std::to_string(first[1]) +
                ", " + std::to_string(end[1]) + ") " + ConsistencyFormatText(chp[1]) + "scanned";
  }
  // The edited side's paragraph start is used for both lookups. That holds because
  // CompareWithFreshScan has already found the paragraph ranges equal.
  for (uint32_t i = 0; i < story->lvc.GetCount() && problem.empty(); ++i) {
    uint32_t first = 0, end = 0;
    lettrino::wdSmallPAP pap[2];
    if (story->lvc.GetRangeByIndex(i, &first, &end, nullptr) != NO_ERROR ||
        story->part.GetParagraphFormat(first, &pap[0]) != NO_ERROR || fresh->part.GetParagraphFormat(first, &pap[1]) != NO_ERROR)
      problem = "paragraph format " + std::to_string(i) + " unreadable";
    else if (ConsistencyFormatText(pap[0]) != ConsistencyFormatText(pap[1]))
      problem = "paragraph format " + std::to_string(i) + ": " + ConsistencyFormatText(pap[0]) + "edited, " +
                ConsistencyFormatText(pap[1]) + "scanned";
  }
  // The borrowed sources are detached again. Failures above are kept in problem instead of being
  // returned, so that this point is reached after any of them.
  fresh->part.SetFormatSources(nullptr, nullptr);
  fresh->part.SetPackageSources(nullptr, nullptr);
  return problem;
}

std::string ComparePlexes(StoryPart* story, StoryPart* fresh) {
  // In each row the edited plex comes first and the scanned one second. The last value is passed
  // on as the ranges flag and is true just for the sections.
  const struct {
    const char* name;
    const lettrino::DPlex* plex[2];
    bool ranges;
  } plexes[] = {{"fields", {&story->fields, &fresh->fields}, false},
                {"footnote references", {&story->footnotes, &fresh->footnotes}, false},
                {"endnote references", {&story->endnotes, &fresh->endnotes}, false},
                {"text box anchors", {&story->textboxes, &fresh->textboxes}, false},
                {"sections", {&story->sections, &fresh->sections}, true}};
  for (const auto& p : plexes) {
    // The fields row is recognised by its address. It is skipped when the story's field plex was
    // not kept up with the edit; the other rows are still compared.
    if (p.plex[0] == &story->fields && !story->fieldsInStep) continue;
    const std::string edited = ConsistencyPlexText(*p.plex[0], p.ranges);
    const std::string scanned = ConsistencyPlexText(*p.plex[1], p.ranges);
    if (edited != scanned) return std::string(p.name) + ": " + edited + "edited, " + scanned + "scanned";
  }
  return "";
}

std::string CompareWithFreshScan(StoryPart* story, const std::string& bytes) {
  const bool markers = story->objects.bookmarks != nullptr;
  // Declared before fresh so that it is destroyed after it, since fresh holds pointers to these
  // managers once Scan has run.
  std::unique_ptr<StoryMarkers> freshMarkers(markers ? new StoryMarkers : nullptr);
  StoryPart fresh(bytes, !markers);
  if (markers && freshMarkers->Scan(&fresh) != NO_ERROR) return "the fresh scan with markers failed";
  if (fresh.scanned != NO_ERROR) return "the fresh scan failed with " + std::to_string(fresh.scanned);
  // Unlike in CompareMainStoryWithFreshScan, the counts must be equal, which also makes every
  // index valid on both sides below.
  if (fresh.lvc.GetCount() != story->lvc.GetCount())
    return "paragraphs: " + std::to_string(story->lvc.GetCount()) + " edited, " + std::to_string(fresh.lvc.GetCount()) +
           " scanned";
  const std::string paragraphs = CompareParagraphs(&story->lvc, &story->byteCache, &fresh, fresh.lvc.GetCount());
  if (!paragraphs.empty()) return paragraphs;
  if (story->byteCache.GetCount() != fresh.byteCache.GetCount()) return "byte cache sizes differ";
  // The formats first: looked up through the caches the edit kept.
  std::string problem = CompareFormats(story, &fresh);
  if (problem.empty() && story->plexesInStep) problem = ComparePlexes(story, &fresh);
  if (problem.empty() && story->plexesInStep) problem = CompareMarkers(story, &fresh);
  if (!problem.empty()) return problem;
  // Clearing comes after the format checks, as doing it earlier would throw away the very caches
  // they are meant to test. The text is then read without them.
  story->part.ClearCache();
  const std::u16string edited = story->Text(), scanned = fresh.Text();
  if (edited != scanned) return "text: \"" + officina::test::Utf8(edited) + "\" edited, \"" + officina::test::Utf8(scanned) + "\" scanned";
  return "";
}

// An empty before skips the undo and redo round. When everything passes, the story is back at its
// edited bytes, but its part's cache has been cleared.
std::string CheckStoryConsistency(StoryPart* story, const std::string& before, bool wellFormed) {
  const std::string bytes = StoryBytes(story);
  std::string problem = wellFormed ? CheckWellFormed(bytes) : std::string();
  if (problem.empty()) problem = CompareWithFreshScan(story, bytes);
  if (!problem.empty() || before.empty()) return problem;
  // The part's journal alone: the caches stay those of the edited bytes, which the redo gives back.
  bool changed = false;
  if (story->part.Undo(&changed) != NO_ERROR) return "undo failed";
  // Only bytes can be compared at this point: the part is back at its earlier state while the
  // paragraph cache and the plexes still describe the edited one.
  if (StoryBytes(story) != before) return "undo did not give back the bytes";
  if (story->part.Redo(&changed) != NO_ERROR) return "redo failed";
  if (StoryBytes(story) != bytes) return "redo did not give the edited bytes";
  // The first comparison looked formats up through the caches kept by the edit; this one starts
  // from cleared caches over the redone bytes.
  story->part.ClearCache();
  return CompareWithFreshScan(story, bytes);
}

}  // namespace story_test
