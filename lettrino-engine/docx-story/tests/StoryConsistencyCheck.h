// After an edit of a story part: is the edited part what a fresh scan of its bytes makes of it? Its
// paragraph ranges and entries, byte cache entries and text must equal those of the part scanned
// again from its bytes, and so must its character and paragraph format lookups (when it has a styles
// part) and, for tests that keep them in step, the field, note and text box plexes and sections; the bytes must be well-formed XML (xmllint); one undo must give back the
// bytes from before the change and one redo the edited bytes.
#pragma once

#include <string>

#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/tests/support/HandDocument.h"

namespace story_test {

// A bookmark manager and the comment references with their ranges for a story part's scan, over a
// document made by hand; attach them before the scan (StoryPart(xml, false), then Scan). The
// consistency check then compares them with a fresh scan's: every bookmark's range and name, every
// comment reference and every comment range's start and end.
struct StoryMarkers {
  // The document's private folder, removed after the document (whose working files go first).
  struct Folder {
    std::string path;
    ~Folder();
  } folder;
  lettrino::test::HandDocument hand;
  lettrino::DBkmkMgr bookmarks;
  lettrino::DAndRef comments;
  StoryMarkers();
  ~StoryMarkers();
  // Attaches the manager and the references to the part and scans it.
  BrmResult Scan(StoryPart* story);
  // Moves them after count characters typed at cp, as the model does.
  BrmResult AddText(uint32_t cp, int32_t count);
};

// The part's bytes as they stand (buffered bytes flushed).
std::string StoryBytes(StoryPart* story);
// A change of the document around one edit of the part, the byte cache and the paragraph cache.
BrmResult StartChange(StoryPart* story);
BrmResult EndChange(StoryPart* story);
// "" when the part is consistent, else what differs. before: the bytes before the last change ("" to
// skip the undo and redo); wellFormed: run xmllint over the bytes as well (a process per call).
std::string CheckStoryConsistency(StoryPart* story, const std::string& before, bool wellFormed = true);
// The scan's findings only: ranges, entries, byte cache entries, formats, plexes and text against a
// fresh scan.
std::string CompareWithFreshScan(StoryPart* story, const std::string& bytes);
// Every CP's character format and range and every paragraph's format, looked up through the edited
// part's caches, against the fresh part's (which reads through the same styles, numbering and fonts).
std::string CompareFormats(StoryPart* story, StoryPart* fresh);
// Every bookmark's range and name and the comment references and ranges, when the part's scan
// recorded them.
std::string CompareMarkers(StoryPart* story, StoryPart* fresh);
// The points of the footnote, endnote and text box plexes (and of the field plex when it is kept in step)
// and the section ranges, entries included.
std::string ComparePlexes(StoryPart* story, StoryPart* fresh);
// xmllint --noout over the bytes; "" when well formed (or when xmllint is not installed).
std::string CheckWellFormed(const std::string& bytes);

// The scan's paragraph findings for the main story of a document model: its paragraph-level cache
// and byte cache from the first paragraph on, and its main text, against a fresh scan of the main
// part's bytes.
std::string CompareMainStoryWithFreshScan(lettrino::DLvc* lvc, lettrino::DXmlByteCache* byteCache,
                                          const std::u16string& text, const std::string& bytes);

}  // namespace story_test
