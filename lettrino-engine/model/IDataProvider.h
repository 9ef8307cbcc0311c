// The read side of a word document, as layout and rendering see it: story ranges, text, character
// and paragraph properties, tables, fonts, fields, shapes, notes, selection and revisions. Every
// operation returns a result code; story positions are counted from the story's start.
#pragma once

#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/store/DomainType.h"
#include "package/DVector.h"
#include "platform/core/ResultCodes.h"

// Declares the questions a reader can put to a word document, as pure virtual methods that write
// their answers through pointers and return a BrmResult. Position queries name a story and a cp in
// it, and many also give the start and end of the stretch found there. Answers feed further calls:
// the story from GetSelectionDomain goes to GetSelection, a textbox id to GetTextboxRangeByID, a
// Revision to GetDomainAndCharRangeOfRevision. The wdSmall records are only declared here, so a
// caller must include their definitions before it can create one to be filled.
class VString;

namespace lettrino {

class DFieldInfo;
class IListFormat;
class IListManager;
struct Revision;
struct wdSmallCHP;
struct wdSmallFFN;
struct wdSmallPAP;
struct wdSmallSEP;
struct wdSmallTAP;

class IDataProvider {
 public:
  // What GetDataRange found around a position.
  enum DDataType : uint32_t { kDataText = 0, kDataTable = 1 };
  // The kind of one character, as layout and the word count see it.
  enum DCharType : uint32_t {
    // The numbers are written out and 7 is not used, so a table indexed by this type needs 24
    // entries to reach kCharFieldEnd at 23.
    kCharNothing = 0,
    kCharOrdinary = 1,
    kCharSpace = 2,
    kCharParagraphEnd = 3,
    kCharLineBreak = 4,
    kCharCellEnd = 5,
    kCharTab = 6,
    kCharPageBreak = 8,
    kCharColumnBreak = 9,
    kCharZeroWidth = 10,
    kCharNonBreakingHyphen = 11,
    kCharEmDash = 12,
    kCharEnDash = 13,
    kCharNonBreakingSpace = 14,
    kCharPicture = 15,
    kCharDrawnObject = 16,
    kCharSymbol = 17,
    kCharFootnoteReference = 18,
    kCharEndnoteReference = 19,
    kCharCommentReference = 20,
    kCharFieldBegin = 21,
    kCharFieldSeparator = 22,
    kCharFieldEnd = 23,
  };
  // The drawing anchored at a position.
  enum DShapeType : uint32_t { kShapeGroupWithTextbox = 0, kShapeTextbox = 1, kShapePicture = 2, kShapeOther = 3 };

  // The other queries are not const, so this is the one that can be called through a pointer to a
  // const provider.
  virtual BrmResult GetTotalNumChars(unsigned* count) const = 0;
  virtual BrmResult GetDomainRange(DomainType story, unsigned* start, unsigned* end) = 0;
  virtual BrmResult GetDataRange(DomainType story, unsigned cp, unsigned depth, unsigned* start, unsigned* end,
                                 DDataType* type) = 0;
  // Takes a length where ScanForFieldType takes an end: the characters from 100 up to but not
  // including 130 are start 100 and count 30.
  virtual BrmResult GetText(DomainType story, unsigned start, unsigned count, VString* text) = 0;
  // The range comes back with the properties, so a caller can walk a story run by run: if cp 40
  // gives the range 40 to 55, the next question is for cp 55.
  virtual BrmResult GetCharacterFormat(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                       wdSmallCHP* chp) = 0;
  virtual BrmResult GetParagraphFormat(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                       wdSmallPAP* pap) = 0;
  virtual BrmResult GetDisplayableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                        bool* displayable, unsigned* kind) = 0;
  virtual BrmResult GetEditableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end, bool* plain) = 0;
  virtual BrmResult GetVisibleParagraphBounds(DomainType story, unsigned cp, unsigned* start, unsigned* end) = 0;
  virtual BrmResult GetVisibleWordBounds(DomainType story, unsigned cp, bool forward, unsigned* start,
                                         unsigned* end) = 0;
  virtual BrmResult GetCharType(DomainType story, unsigned cp, DCharType* type, unsigned* breakBits) = 0;
  virtual BrmResult GetRowFormat(DomainType story, unsigned cp, unsigned depth, unsigned* start, unsigned* end,
                                 wdSmallTAP* tap) = 0;
  virtual BrmResult GetCellRange(DomainType story, unsigned cp, unsigned depth, unsigned* start, unsigned* end) = 0;
  virtual BrmResult GetCellIndex(DomainType story, unsigned cp, unsigned depth, unsigned* index) = 0;
  // cp and depth are passed again with the index, because an index alone does not tell which cells
  // are being counted.
  virtual BrmResult GetCellRangeFromCellIndex(DomainType story, unsigned cp, unsigned depth, unsigned index,
                                              unsigned* start, unsigned* end) = 0;
  virtual BrmResult GetSectionProperties(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                         wdSmallSEP* sep) = 0;
  virtual BrmResult GetNumFonts(unsigned* count) = 0;
  virtual BrmResult GetFont(unsigned index, wdSmallFFN* font) = 0;
  // The story is an output here: a bookmark is named by its index alone, and its start and end
  // mean nothing without the story returned with them.
  virtual BrmResult GetBookmarkRange(unsigned index, DomainType* story, unsigned* start, unsigned* end) = 0;
  virtual BrmResult GetFieldInformation(DomainType story, unsigned cp, DFieldInfo* field) = 0;
  // Yields only a position; what the field there holds is a separate question, for
  // GetFieldInformation.
  virtual BrmResult ScanForFieldType(DomainType story, unsigned start, unsigned end, uint32_t fieldType,
                                     unsigned* cp) = 0;
  virtual BrmResult GetShapeInformation(DomainType story, unsigned cp, DShapeType* type) = 0;
  virtual BrmResult GetTextboxRange(DomainType story, unsigned index, unsigned* start, unsigned* end) = 0;
  virtual BrmResult GetTextboxRangeByOffset(DomainType story, unsigned cp, unsigned* start, unsigned* end) = 0;
  // The id is a signed int, the type GetTextboxRangeByID and DoesTextboxExist take.
  // GetTextboxRange takes an unsigned index instead; the compiler converts one to the other
  // silently, so the two must be kept apart by hand.
  virtual BrmResult GetTextboxIDByOffset(DomainType story, unsigned cp, int* id) = 0;
  virtual BrmResult GetTextboxRangeByID(DomainType story, int id, unsigned* start, unsigned* end) = 0;
  virtual BrmResult DoesTextboxExist(DomainType story, int id, bool* exists) = 0;
  // The story must be known beforehand; GetSelectionDomain supplies it. The selections arrive as a
  // pointer to const elements, with count as their number, so a change of selection has to go
  // through ISelectionChanger.
  virtual BrmResult GetSelection(DomainType story, unsigned* count, const DSelection** selections) = 0;
  virtual BrmResult GetSelectionDomain(DomainType* story) = 0;
  virtual BrmResult GetMultiFindResults(DVector<ltn_find_result>** results) = 0;
  // The number text of the list paragraph holding cp (empty outside lists), the number's alignment
  // (0 left, 1 centred, 2 right), what follows it (0 tab, 1 space, 2 nothing), its number format and
  // the level's text with placeholders 0-8 for the levels' numbers. Every output may be null.
  virtual BrmResult GetAutoNumber(DomainType story, unsigned cp, VString* text, unsigned* alignment, unsigned* follow,
                                  signed char* numberFormat, VString* levelText) = 0;
  // Unlike GetAutoNumber, this has the caller name the list override and the level as well as the
  // position.
  virtual BrmResult GetAutoNumberCharacterFormat(DomainType story, unsigned cp, unsigned listOverride, unsigned level,
                                                 wdSmallCHP* chp) = 0;
  virtual BrmResult GetListManager(IListManager** manager) = 0;
  // There is no bool output, so a caller has to judge the outcome from the result code and
  // listOverride.
  virtual BrmResult IsMatchingListAbove(const IListFormat* format, IListManager* manager,
                                        unsigned short* listOverride) = 0;
  virtual BrmResult GetFootnoteReferenceText(DomainType story, unsigned cp, VString* text) = 0;
  // With NoteRangeAt behind it, cp is the place of the reference mark while start and end are
  // positions in the note story, so they must not be used with the story passed in.
  virtual BrmResult GetFootnoteRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) = 0;
  // The opposite direction to GetFootnoteRange: with NoteReferenceAt behind it, cp lies in the
  // note's text and the answer is the position of its mark.
  virtual BrmResult GetFootnoteReferenceOffset(DomainType story, unsigned cp, unsigned* reference) = 0;
  virtual BrmResult GetEndnoteReferenceText(DomainType story, unsigned cp, VString* text) = 0;
  virtual BrmResult GetEndnoteRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) = 0;
  virtual BrmResult GetEndnoteReferenceOffset(DomainType story, unsigned cp, unsigned* reference) = 0;
  virtual BrmResult GetAnnotationReferenceText(DomainType story, unsigned cp, VString* text) = 0;
  virtual BrmResult GetAnnotationRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) = 0;
  virtual BrmResult GetAnnotationReferenceOffset(DomainType story, unsigned cp, unsigned* reference) = 0;
  virtual BrmResult GetSymbolInfo(DomainType story, unsigned cp, VString* symbol, unsigned* font) = 0;
  virtual BrmResult GetAbsolutelyPositionedTabInfo(DomainType story, unsigned cp, unsigned* alignment,
                                                   unsigned* position) = 0;
  // The stream left in graphic belongs to the caller, so it has to be released even when the
  // picture is not drawn. Bit 31 keeps locations apart: offset 0x200 is 0x200 for an inline
  // picture and 0x80000200 for a floating one.
  virtual BrmResult GetGraphic(DomainType story, unsigned cp, bool floating, GraphicType* graphic) = 0;
  virtual BrmResult GetRevision(DomainType story, unsigned cp, Revision* revision) = 0;
  virtual BrmResult GetCurrentRevision(Revision* revision) = 0;
  virtual BrmResult HasTrackedChange(bool* tracked) = 0;
  virtual BrmResult GetDomainAndCharRangeOfRevision(const Revision& revision, DomainType* story, unsigned* start,
                                                    unsigned* end) = 0;

 protected:
  // Protected and not virtual, so code that holds only the read side cannot delete the document
  // through it; IModel has the public virtual destructor.
  ~IDataProvider() = default;
};

}  // namespace lettrino
