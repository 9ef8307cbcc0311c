// Footnotes, endnotes and comments in either document format: the reference plex holds each
// reference mark's position in the main text and the text plex each note's range of its note story
// (story positions), reference i owning range i. These queries tie the two together for the models'
// note and comment accessors; the story must be current in the domain manager.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

namespace lettrino {

class DDomainManager;
class DPointPlex;
class DRangePlex;

struct NotePlexes {
  const DPointPlex* references = nullptr;
  const DRangePlex* texts = nullptr;
};

// The index of the note at cp of the current story: the note text holding cp when that story is the
// note story itself, else the reference mark at cp (wdmErrEntryIndexOutOfRange when there is none).
BrmResult NoteIndexAt(const NotePlexes& notes, const DDomainManager& domains, bool inNoteStory, uint32_t cp,
                      uint32_t* index);
// The range in the note story of the note whose reference mark is at cp of the current story.
BrmResult NoteRangeAt(const NotePlexes& notes, const DDomainManager& domains, uint32_t cp, unsigned* start,
                      unsigned* end);
// The position of the reference mark of the note whose text holds cp (a note story position).
BrmResult NoteReferenceAt(const NotePlexes& notes, uint32_t cp, unsigned* reference);
// The author's initials of the comment reference at index between square brackets.
BrmResult CommentInitialsText(const DPointPlex& references, uint32_t index, VString* text);

}  // namespace lettrino
