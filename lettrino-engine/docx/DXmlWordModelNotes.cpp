// Footnotes, endnotes and comments of a .docx document: reference i of the main text owns text
// range i of its note story (the notes part was put into reference order while it loaded). The
// queries tie the two together and give the text a reference mark shows: the note's number in the
// settings' number format from their start number, or the comment author's initials.
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/NoteReferences.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "lettrino-engine/store/lists/DAutoNumberUtils.h"
#include "platform/core/VString.h"

namespace lettrino {

DPointPlex* DXmlWordModel::GetRefObject(DomainType story) const {
  switch (story) {
    case kDomainFootnote: return footnoteReferences;
    case kDomainComment: return commentReferences;
    case kDomainEndnote: return endnoteReferences;
    default: return nullptr;
  }
}

DRangePlex* DXmlWordModel::GetTxtObject(DomainType story) const {
  switch (story) {
    case kDomainFootnote: return footnoteTexts;
    case kDomainComment: return commentTexts;
    case kDomainEndnote: return endnoteTexts;
    default: return nullptr;
  }
}

namespace xml_model_notes {

// The note index at cp of the story (made current): from the note texts in the note story itself,
// else from the reference mark at cp.
BrmResult NoteIndex(DXmlWordModel* model, DomainType noteStory, DomainType story, unsigned cp, uint32_t* index) {
  BrmResult rc = model->GetDomainManager() != nullptr ? model->SetDataDomain(story) : generalErrNotInitialized;
  if (rc == NO_ERROR)
    rc = NoteIndexAt({model->GetRefObject(noteStory), model->GetTxtObject(noteStory)}, *model->GetDomainManager(),
                     story == noteStory, cp, index);
  return rc;
}

}  // namespace xml_model_notes

using xml_model_notes::NoteIndex;

BrmResult DXmlWordModel::GetFndEndAndReferenceOffset(DomainType noteStory, DomainType story, unsigned cp,
                                                      unsigned* reference) {
  if (reference == nullptr) return generalErrInvalidParameter;
  const BrmResult rc = SetDataDomain(story);
  return rc == NO_ERROR ? NoteReferenceAt({GetRefObject(noteStory), GetTxtObject(noteStory)}, cp, reference) : rc;
}

BrmResult DXmlWordModel::GetFndEndAndRange(DomainType noteStory, DomainType story, unsigned cp, unsigned* start,
                                            unsigned* end) {
  if (start == nullptr || end == nullptr) return generalErrInvalidParameter;
  BrmResult rc = GetDomainManager() != nullptr ? SetDataDomain(story) : generalErrNotInitialized;
  if (rc == NO_ERROR)
    rc = NoteRangeAt({GetRefObject(noteStory), GetTxtObject(noteStory)}, *GetDomainManager(), cp, start, end);
  return rc;
}

BrmResult DXmlWordModel::GetFndEndReferenceText(DomainType noteStory, DomainType story, unsigned cp, VString* text) {
  if (text == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0;
  const BrmResult rc = NoteIndex(this, noteStory, story, cp, &index);
  if (rc != NO_ERROR) return rc;
  const bool foot = noteStory == kDomainFootnote;
  const int32_t first = foot ? noteSettings.footnoteStart : noteSettings.endnoteStart;
  const int8_t format = static_cast<int8_t>(foot ? noteSettings.footnoteFormat : noteSettings.endnoteFormat);
  text->Clear();
  return DAutoNumberUtils::ConcatOneAutoNumber(static_cast<int32_t>(index) + first, format, text);
}

BrmResult DXmlWordModel::GetFootnoteReferenceText(DomainType story, unsigned cp, VString* text) {
  return GetFndEndReferenceText(kDomainFootnote, story, cp, text);
}
BrmResult DXmlWordModel::GetEndnoteReferenceText(DomainType story, unsigned cp, VString* text) {
  return GetFndEndReferenceText(kDomainEndnote, story, cp, text);
}
BrmResult DXmlWordModel::GetFootnoteRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  return GetFndEndAndRange(kDomainFootnote, story, cp, start, end);
}
BrmResult DXmlWordModel::GetEndnoteRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  return GetFndEndAndRange(kDomainEndnote, story, cp, start, end);
}
BrmResult DXmlWordModel::GetAnnotationRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  return GetFndEndAndRange(kDomainComment, story, cp, start, end);
}
BrmResult DXmlWordModel::GetFootnoteReferenceOffset(DomainType story, unsigned cp, unsigned* reference) {
  return GetFndEndAndReferenceOffset(kDomainFootnote, story, cp, reference);
}
BrmResult DXmlWordModel::GetEndnoteReferenceOffset(DomainType story, unsigned cp, unsigned* reference) {
  return GetFndEndAndReferenceOffset(kDomainEndnote, story, cp, reference);
}
BrmResult DXmlWordModel::GetAnnotationReferenceOffset(DomainType story, unsigned cp, unsigned* reference) {
  return GetFndEndAndReferenceOffset(kDomainComment, story, cp, reference);
}

// The initials of the comment's reference record between square brackets.
BrmResult DXmlWordModel::GetAnnotationReferenceText(DomainType story, unsigned cp, VString* text) {
  if (text == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0;
  BrmResult rc = NoteIndex(this, kDomainComment, story, cp, &index);
  if (rc == NO_ERROR && commentReferences == nullptr) rc = generalErrNotInitialized;
  return rc == NO_ERROR ? CommentInitialsText(*commentReferences, index, text) : rc;
}

}  // namespace lettrino
