// Footnotes, endnotes and comments: each note's text is one range of its story's text plex (story
// offsets); the reference plex holds the matching reference's document position, entry i to range i.
// The queries tie the two together and give the text a reference mark shows.
#include <new>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/NoteReferences.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DDop.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "lettrino-engine/store/lists/DAutoNumberUtils.h"

namespace lettrino {

namespace word_model_notes {
// The kind numbers passed to Load, which tell it which of the document's plexes to read.
constexpr uint32_t kFootnoteReferenceKind = 2;
constexpr uint32_t kFootnoteTextKind = 3;
constexpr uint32_t kCommentTextKind = 5;
constexpr uint32_t kEndnoteReferenceKind = 46;
constexpr uint32_t kEndnoteTextKind = 47;
// The number formats a document without them in its properties block numbers its notes in.
constexpr int8_t kArabic = 0;
constexpr int8_t kLowerRoman = 2;
}  // namespace word_model_notes

using namespace word_model_notes;

// Each text plex loads before the references that point into it.
BrmResult DWordModel::LoadNotes(DataLoadParams* params) {
  // Each object is stored twice, in its slot of objects and in a typed member. Both name the same
  // object, so replacing one means replacing the other.
  objects[kSlotFootnoteTexts] = footnoteTexts = new (std::nothrow) DRangePlex();
  objects[kSlotFootnoteReferences] = footnoteReferences = new (std::nothrow) DFndRef();
  objects[kSlotCommentTexts] = commentTexts = new (std::nothrow) DRangePlex();
  objects[kSlotCommentReferences] = commentReferences = new (std::nothrow) DAndRef();
  objects[kSlotEndnoteTexts] = endnoteTexts = new (std::nothrow) DRangePlex();
  objects[kSlotEndnoteReferences] = endnoteReferences = new (std::nothrow) DFndRef();
  for (unsigned slot : {kSlotFootnoteTexts, kSlotFootnoteReferences, kSlotCommentTexts, kSlotCommentReferences,
                        kSlotEndnoteTexts, kSlotEndnoteReferences}) {
    // All six are created before the test, so a failed allocation leaves a null in its own slot
    // while the others are already registered. Nothing is dereferenced until this loop has passed.
    if (objects[slot] == nullptr) return wdmErrMemoryError;
  }
  // After the first failure the remaining loads are skipped and that error is returned.
  BrmResult rc = footnoteTexts->Load(params, kFootnoteTextKind);
  if (rc == NO_ERROR) rc = footnoteReferences->Load(params, kFootnoteReferenceKind);
  // The link to the text plex is made even when a load failed, so the references of all three
  // kinds have their text plex whatever the result.
  footnoteReferences->SetTextPlex(footnoteTexts);
  if (rc == NO_ERROR) rc = commentTexts->Load(params, kCommentTextKind);
  if (rc == NO_ERROR) rc = commentReferences->Load(params, DAndRef::kReferenceKind);
  commentReferences->SetTextPlex(commentTexts);
  if (rc == NO_ERROR) rc = endnoteTexts->Load(params, kEndnoteTextKind);
  if (rc == NO_ERROR) rc = endnoteReferences->Load(params, kEndnoteReferenceKind);
  endnoteReferences->SetTextPlex(endnoteTexts);
  return rc;
}

// Pairs the reference plex and text plex of one kind of note. A story that holds no notes gives
// two null pointers, which the queries below report as generalErrNotInitialized.
DWordModel::NoteObjects DWordModel::Notes(DomainType noteStory) const {
  switch (noteStory) {
    case kDomainFootnote: return {noteStory, footnoteReferences, footnoteTexts};
    case kDomainEndnote: return {noteStory, endnoteReferences, endnoteTexts};
    case kDomainComment: return {noteStory, commentReferences, commentTexts};
    default: return {noteStory, nullptr, nullptr};
  }
}

// True only for a reference exactly at documentCp. A missing plex, an empty one and a failed
// lookup all count as no reference.
bool DWordModel::HasReferenceAt(const DPointPlex* references, uint32_t documentCp) const {
  bool found = false;
  uint32_t index = 0;
  return references != nullptr && references->GetCount() > 0 &&
         references->GetPointIndex(documentCp, &found, &index) == NO_ERROR && found;
}

// Here story says where cp lies, while noteStory says which kind of note is wanted. The two are
// equal when cp is inside the text of a note rather than at its reference, and the shared function
// is told so.
BrmResult DWordModel::NoteIndexAt(DomainType story, unsigned cp, DomainType noteStory, uint32_t* index) {
  const NoteObjects notes = Notes(noteStory);
  if (notes.references == nullptr || notes.texts == nullptr) return generalErrNotInitialized;
  // The shared function receives the domain manager but not the story, so the domain of cp has to
  // be set before the call.
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  // The namespace is spelled out because the member of the same name would otherwise hide the free
  // function.
  return lettrino::NoteIndexAt({notes.references, notes.texts}, *GetDomainManager(), story == noteStory, cp, index);
}

// The note of the reference at cp: its range in the note story.
BrmResult DWordModel::NoteRange(DomainType story, unsigned cp, DomainType noteStory, unsigned* start,
                                unsigned* end) {
  // Both outputs are required, even by a caller that wants just one end of the range.
  if (start == nullptr || end == nullptr) return generalErrInvalidParameter;
  const NoteObjects notes = Notes(noteStory);
  if (notes.references == nullptr || notes.texts == nullptr) return generalErrNotInitialized;
  // As in NoteIndexAt, the domain must be that of cp before the reference is looked up.
  const BrmResult rc = SetDataDomain(story);
  return rc == NO_ERROR ? NoteRangeAt({notes.references, notes.texts}, *GetDomainManager(), cp, start, end) : rc;
}

// The reference of the note whose text holds cp (a note story offset).
BrmResult DWordModel::NoteReferenceOffset(DomainType story, unsigned cp, DomainType noteStory, unsigned* offset) {
  if (offset == nullptr) return generalErrInvalidParameter;
  const NoteObjects notes = Notes(noteStory);
  if (notes.references == nullptr || notes.texts == nullptr) return generalErrNotInitialized;
  const BrmResult rc = SetDataDomain(story);
  // The domain manager is not passed on here, since cp is already an offset in the note story, the
  // same measure the text plex uses.
  return rc == NO_ERROR ? NoteReferenceAt({notes.references, notes.texts}, cp, offset) : rc;
}

// The note's index plus the first number, in the document's number format for the kind.
BrmResult DWordModel::NoteNumberText(DomainType story, unsigned cp, DomainType noteStory, VString* text) {
  if (text == nullptr) return generalErrInvalidParameter;
  if (dop == nullptr) return generalErrNotInitialized;
  uint32_t index = 0;
  BrmResult rc = NoteIndexAt(story, cp, noteStory, &index);
  if (rc != NO_ERROR) return rc;
  // Anything but the footnote story takes the endnote settings, so this must not be called for
  // comments.
  const bool foot = noteStory == kDomainFootnote;
  int32_t first = foot ? dop->GetFootnoteStart() : dop->GetEndnoteStart();
  int32_t format = foot ? dop->GetFootnoteNumberFormat() : dop->GetEndnoteNumberFormat();
  // A negative start counts as not given, and numbering then begins at 1.
  if (first < 0) first = 1;
  // The format is narrowed to int8_t below, so a value outside 0 to 0x7F is replaced first:
  // footnotes fall back to Arabic numbers, endnotes to lower-case Roman.
  if (format < 0 || format > 0x7F) format = foot ? kArabic : kLowerRoman;
  // The number is appended to the text, so old content has to go first. With both fallbacks in
  // force, the note at index 2 is number 3: 3 as a footnote, iii as an endnote. On an earlier
  // error the caller's text is left untouched.
  text->Clear();
  return DAutoNumberUtils::ConcatOneAutoNumber(static_cast<int32_t>(index) + first, static_cast<int8_t>(format), text);
}

// For a position within a footnote's own text, pass kDomainFootnote as the story; the number is
// the same as at its reference.
BrmResult DWordModel::GetFootnoteReferenceText(DomainType story, unsigned cp, VString* text) {
  return NoteNumberText(story, cp, kDomainFootnote, text);
}
BrmResult DWordModel::GetEndnoteReferenceText(DomainType story, unsigned cp, VString* text) {
  return NoteNumberText(story, cp, kDomainEndnote, text);
}
// Takes the position of a reference and gives offsets in the footnote story, so the range must not
// be read as positions in the story passed in.
BrmResult DWordModel::GetFootnoteRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  return NoteRange(story, cp, kDomainFootnote, start, end);
}
BrmResult DWordModel::GetEndnoteRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  return NoteRange(story, cp, kDomainEndnote, start, end);
}
BrmResult DWordModel::GetAnnotationRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  return NoteRange(story, cp, kDomainComment, start, end);
}
// The way back from GetFootnoteRange: cp is now an offset within the footnote story, and the
// result leads to the reference.
BrmResult DWordModel::GetFootnoteReferenceOffset(DomainType story, unsigned cp, unsigned* offset) {
  return NoteReferenceOffset(story, cp, kDomainFootnote, offset);
}
BrmResult DWordModel::GetEndnoteReferenceOffset(DomainType story, unsigned cp, unsigned* offset) {
  return NoteReferenceOffset(story, cp, kDomainEndnote, offset);
}
BrmResult DWordModel::GetAnnotationReferenceOffset(DomainType story, unsigned cp, unsigned* offset) {
  return NoteReferenceOffset(story, cp, kDomainComment, offset);
}

// The author's initials between square brackets.
BrmResult DWordModel::GetAnnotationReferenceText(DomainType story, unsigned cp, VString* text) {
  // A comment's mark shows initials rather than a number, so unlike NoteNumberText this works
  // without dop.
  if (text == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0;
  const BrmResult rc = NoteIndexAt(story, cp, kDomainComment, &index);
  // commentReferences can be dereferenced here because NoteIndexAt has already returned an error
  // if it was null.
  return rc == NO_ERROR ? CommentInitialsText(*commentReferences, index, text) : rc;
}

}  // namespace lettrino
