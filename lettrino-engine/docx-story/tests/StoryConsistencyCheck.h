// After an edit of a story part: is the edited part what a fresh scan of its bytes makes of it? Its
// paragraph ranges and entries, byte cache entries and text must equal those of the part scanned
// again from its bytes; the bytes must be well-formed XML (xmllint); one undo must give back the
// bytes from before the change and one redo the edited bytes.
#pragma once

#include <string>

#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"

namespace story_test {

// The part's bytes as they stand (buffered bytes flushed).
std::string StoryBytes(StoryPart* story);
// A change of the document around one edit of the part, the byte cache and the paragraph cache.
BrmResult StartChange(StoryPart* story);
BrmResult EndChange(StoryPart* story);
// "" when the part is consistent, else what differs. before: the bytes before the last change ("" to
// skip the undo and redo); wellFormed: run xmllint over the bytes as well (a process per call).
std::string CheckStoryConsistency(StoryPart* story, const std::string& before, bool wellFormed = true);
// The scan's findings only: ranges, entries, byte cache entries and text against a fresh scan.
std::string CompareWithFreshScan(StoryPart* story, const std::string& bytes);
// xmllint --noout over the bytes; "" when well formed (or when xmllint is not installed).
std::string CheckWellFormed(const std::string& bytes);

// The scan's paragraph findings for the main story of a document model: its paragraph-level cache
// and byte cache from the first paragraph on, and its main text, against a fresh scan of the main
// part's bytes.
std::string CompareMainStoryWithFreshScan(lettrino::DLvc* lvc, lettrino::DXmlByteCache* byteCache,
                                          const std::u16string& text, const std::string& bytes);

}  // namespace story_test
