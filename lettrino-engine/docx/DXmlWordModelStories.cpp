// The end of a word package's open: a document fresh from its package has its stories scanned into the
// plexes (main text, footnotes, comments, endnotes, text boxes); every plex is then closed at the end
// of the text, and the package's unzip handle is closed whatever happened.
#include "lettrino-engine/docx-parts/DXmlEditablePlex.h"
#include "lettrino-engine/docx-parts/DXmlFib.h"
#include "lettrino-engine/docx-story/DXmlMainDocPart.h"
#include "lettrino-engine/docx-story/DXmlRefDocPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "lettrino-engine/store/strings/DSttbfRMark.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "package/xmlpart/DXmlByteCache.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace xml_word_stories {

// The author of revisions the package does not name.
constexpr char kUnknownAuthor[] = "Unknown";
// The two editable ranges that close the non-editable-range plex.
constexpr uint16_t kEditableEnd[2] = {DXmlEditablePlex::kEditable, DXmlEditablePlex::kEditable};

}  // namespace xml_word_stories

using namespace xml_word_stories;

BrmResult DXmlWordModel::ConcludeModelSpecificFileOpening(unsigned, bool) {
  BrmResult rc = wordState != nullptr && fib != nullptr ? NO_ERROR : generalErrNotInitialized;
  const uint16_t state = rc == NO_ERROR ? wordState->GetState() : 0;
  if (rc == NO_ERROR && (state == DWordState::kStateLoadedEmpty || state == DWordState::kStateRecovering)) {
    uint32_t index = 0;
    VString unknown;
    rc = unknown.SetString(kUnknownAuthor, sizeof kUnknownAuthor - 1, VString::kEncodingUTF8);
    if (rc == NO_ERROR) rc = authors->SetRMarkAuthor(unknown, &index);
    if (rc == NO_ERROR) rc = ParseStories(state == DWordState::kStateLoadedEmpty);
  }
  if (rc == NO_ERROR) rc = CloseThePlexes();
  ClosePackage();
  return rc;
}

// Each story with the field plex of its own; the notes are read in the order of their references.
BrmResult DXmlWordModel::ParseStories(bool keepBookmarkIds) {
  ParseDataObjects parse;
  parse.fib = fib;
  parse.lvc = paragraphCache;
  parse.byteCache = byteCache;
  parse.domains = GetDomainManager();
  parse.bookmarks = bookmarks;
  parse.footnoteRefs = footnoteReferences;
  parse.endnoteRefs = endnoteReferences;
  parse.commentRefs = commentReferences;
  parse.textboxRefs = textboxAnchors;
  parse.sections = sections;
  parse.fields = fields[kFieldsMain];
  parse.authors = authors;
  parse.insertions = trackInsertions;
  parse.deletions = trackDeletions;
  // Content controls and fields of the main text are not edited in place. The other stories are
  // scanned in story positions, which the plex of document positions cannot take: they stay editable.
  parse.editable = editableRanges;
  bool finished = false;
  BrmResult rc = mainPart->ParseFile(&parse, &finished);
  parse.editable = nullptr;
  struct Notes {
    DXmlRefDocPart* part;
    WorkingPart stream;
    DomainType story;
    FieldStory fieldStory;
    DPlex* references;
    DRangePlex* texts;
  };
  const Notes notes[] = {
      {footnotesPart, kFootnotesDocument, kDomainFootnote, kFieldsFootnote, footnoteReferences, footnoteTexts},
      {commentsPart, kCommentsDocument, kDomainComment, kFieldsComment, commentReferences, commentTexts},
      {endnotesPart, kEndnotesDocument, kDomainEndnote, kFieldsEndnote, endnoteReferences, endnoteTexts},
  };
  for (const Notes& story : notes) {
    if (rc != NO_ERROR || partStreams[story.stream] == nullptr) continue;
    parse.fields = fields[story.fieldStory];
    rc = story.part->ParseFile(&parse, story.story, story.references, story.texts, true);
    // References whose notes the part lacks keep no text; the document still opens.
    if (rc == DXmlRefDocPart::kNotesMissing) rc = NO_ERROR;
  }
  parse.fields = fields[kFieldsTextbox];
  if (rc == NO_ERROR) rc = mainPart->ParseTextboxes(&parse, textboxTexts);
  char* highest = nullptr;
  for (size_t i = 0; rc == NO_ERROR && keepBookmarkIds && i < parse.bookmarkIds.size(); ++i)
    rc = GetMaxIntegerId(parse.bookmarkIds[i], &highest);
  if (rc == NO_ERROR && keepBookmarkIds) {
    highestBookmarkId = highest != nullptr ? highest : "";
    highestBookmarkIdKnown = true;
  }
  free(highest);
  FreeParseIdentifiers(&parse);
  return rc;
}

BrmResult DXmlWordModel::CloseThePlexes() {
  const uint32_t total = static_cast<uint32_t>(fib->GetTotalTextCount());
  const uint32_t end = total + 1;
  textboxAnchors->SetLastOffset(end);
  footnoteReferences->SetLastOffset(end);
  endnoteReferences->SetLastOffset(end);
  BrmResult rc = commentReferences->SetLastOffset(end);
  if (rc == NO_ERROR) rc = bookmarks->SetLastOffset(end);
  if (rc == NO_ERROR) rc = bookmarks->CheckData();
  if (rc != NO_ERROR) return rc;
  for (DFld* plex : fields) plex->SetLastOffset(end);
  const uint32_t paragraphs = paragraphCache->GetCount();
  uint32_t first = 0, last = 0;
  if (paragraphs > 0) rc = paragraphCache->GetRangeByIndex(paragraphs - 1, nullptr, &last, nullptr);
  if (rc == NO_ERROR && (paragraphs == 0 || last != end)) {
    const uint32_t cps[2] = {paragraphs == 0 ? total : last, end};
    const LvcEntry empty;
    rc = paragraphCache->AppendRawData(1, cps, &empty);
    if (rc == NO_ERROR) rc = byteCache->AppendEntry(0);
  }
  if (rc == NO_ERROR) rc = AddLastEntryToRangePlex(editableRanges, end, kEditableEnd);
  if (rc == NO_ERROR) rc = trackInsertions->AddClosingRange(end);
  if (rc == NO_ERROR) rc = trackDeletions->AddClosingRange(end);
  if (rc != NO_ERROR) return rc;
  const uint32_t sectionCount = sections->GetCount();
  last = 0;
  if (sectionCount > 0) rc = sections->GetRangeByIndex(sectionCount - 1, &first, &last, nullptr);
  const uint32_t main = static_cast<uint32_t>(fib->GetMainTextCount());
  if (rc == NO_ERROR && last < main) {
    const uint32_t cps[2] = {last, main};
    rc = sections->AppendRawData(1, cps, nullptr);
  }
  return rc;
}

BrmResult DXmlWordModel::AddLastEntryToRangePlex(DRangePlex* plex, uint32_t end, const void* records) {
  if (plex == nullptr || records == nullptr || end == 0) return generalErrInvalidParameter;
  uint32_t last = 0;
  if (plex->GetCount() > 0) {
    const BrmResult rc = plex->GetRangeByIndex(plex->GetCount() - 1, nullptr, &last, nullptr);
    if (rc != NO_ERROR) return rc;
  }
  if (last >= end) return NO_ERROR;
  const uint32_t cps[3] = {last, end - 1, end};
  return plex->AppendRawData(2, cps, records);
}

}  // namespace lettrino
