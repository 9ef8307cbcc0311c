// An in-memory word document for layout tests: stories of text whose characters say what they
// are ('\r' paragraph end, '\v' line break, '\a' cell end, '\f' page break, '\x0e' column break,
// '\t' tab, ' ' space, U+00A0 no-break space, U+001F optional hyphen, U+001E non-breaking hyphen),
// with paragraph and character property records over ranges, hidden ranges, symbols, textboxes
// and protected (not editable) runs. Every story is plain text at table level 0 (no tables); a
// paragraph whose mark is hidden runs on into the next one. The operations layout calls answer as
// a model would; the others answer 0x073700FE.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/model/DataChange.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"

class DListenerManager;

namespace lettrino::testing {

class FakeDataProvider : public IDataProvider {
 public:
  // The main story's text in UTF-8.
  explicit FakeDataProvider(const std::string& utf8);

  // Another story's text (the main story's too).
  void SetStory(DomainType story, const std::string& utf8);
  // Replaces [start, start + removed) of a story by the UTF-8 text as the model's edits do: every
  // range behind it moves, ranges inside a removed stretch shrink to its start. *change (may be
  // null) is the record the model gives the views for this edit. 0x07370005 for a stretch past
  // the story's end.
  BrmResult EditText(DomainType story, unsigned start, unsigned removed, const std::string& utf8, DataChange* change);
  // The same edit, then the model's data-change message with its record broadcast on the edit
  // channel to the listeners (the views).
  BrmResult EditAndNotify(DListenerManager* listeners, DomainType story, unsigned start, unsigned removed,
                          const std::string& utf8);
  // Textboxes of the textbox story: box i covers [start, end), its closing mark is at end.
  void AddTextbox(unsigned start, unsigned end);
  // Characters [start, end) of the main story cannot be edited (a field result, say).
  void Protect(unsigned start, unsigned end);
  // Characters [start, end) of a story are not displayed.
  void Hide(DomainType story, unsigned start, unsigned end);
  // A field of the main story: its begin mark, separator and end mark. The code and the marks are
  // hidden, the result is shown as a field result. Kind 0 links to the address (UTF-8), kind 2 is
  // a page reference, kind 3 a table of contents; a field inside another is nested.
  void AddField(unsigned begin, unsigned separator, unsigned end, uint32_t kind, const std::string& address = "");

  // The paragraph holding cp gets these properties.
  void SetParagraph(unsigned cp, const wdSmallPAP& pap);
  // Characters [start, end) get these properties.
  void SetCharacters(unsigned start, unsigned end, const wdSmallCHP& chp);
  // Characters [start, end) are not displayed.
  void Hide(unsigned start, unsigned end);
  // The character at cp is a symbol showing this UTF-8 text.
  void SetSymbol(unsigned cp, const std::string& utf8);
  // The character at cp is a picture, a drawn object of this shape kind, or a note or comment
  // reference shown as this UTF-8 text.
  void SetPicture(unsigned cp, const GraphicType& graphic);
  void SetShape(unsigned cp, DShapeType shape, const GraphicType& graphic);
  void SetReference(unsigned cp, DCharType type, const std::string& utf8);
  // [start, end) of the main story is a table row nested level deep (1 for a table in the text):
  // its cells end at the '\a' marks that lie in no deeper row, the last mark ends the row.
  void AddRow(unsigned start, unsigned end, unsigned level, const wdSmallTAP& row);
  // The paragraph starting at start is in a list (its properties get list 1) with this number.
  struct ListNumberSpec {
    std::string text;  // UTF-8
    unsigned alignment;
    unsigned follow;
    signed char style;
    std::string levelTemplate;  // UTF-8
    wdSmallCHP chp;
  };
  void SetListNumber(unsigned start, const ListNumberSpec& number);
  // Font index of the font table: its name (UTF-8) and family (ff bits).
  void SetFont(unsigned index, const std::string& utf8, uint8_t family);
  // The selection of the story and the find results.
  std::vector<DSelection> selections;
  DomainType selectionStory = kDomainMain;
  DVector<ltn_find_result> findResults;

  const std::u16string& Text() const { return StoryText(kDomainMain); }
  const std::u16string& StoryText(DomainType story) const;
  unsigned getTextCalls = 0;
  unsigned largestTextRead = 0;
  // The limits each GetDataRange call brought in (start, end), in call order.
  std::vector<std::pair<unsigned, unsigned>> dataRangeLimits;
  // Tracked changes: [start, end), kind (1 deletion, 2 insertion) and author index.
  struct RevisionSpec {
    unsigned start;
    unsigned end;
    uint32_t kind;
    int32_t author;
  };
  std::vector<RevisionSpec> revisions;

  BrmResult GetTotalNumChars(unsigned* count) const override;
  BrmResult GetDomainRange(DomainType story, unsigned* start, unsigned* end) override;
  BrmResult GetText(DomainType story, unsigned start, unsigned count, VString* out) override;
  BrmResult GetCharacterFormat(DomainType story, unsigned cp, unsigned* start, unsigned* end, wdSmallCHP* chp) override;
  BrmResult GetParagraphFormat(DomainType story, unsigned cp, unsigned* start, unsigned* end, wdSmallPAP* pap) override;
  BrmResult GetDisplayableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end, bool* displayable,
                                unsigned* kind) override;
  BrmResult GetCharType(DomainType story, unsigned cp, DCharType* type, unsigned* breakBits) override;
  BrmResult GetSymbolInfo(DomainType story, unsigned cp, VString* symbol, unsigned* font) override;
  BrmResult GetShapeInformation(DomainType story, unsigned cp, DShapeType* type) override;
  BrmResult GetSelection(DomainType story, unsigned* count, const DSelection** out) override;
  BrmResult GetMultiFindResults(DVector<ltn_find_result>** out) override;
  BrmResult GetFootnoteReferenceText(DomainType story, unsigned cp, VString* out) override;
  BrmResult GetEndnoteReferenceText(DomainType story, unsigned cp, VString* out) override;
  BrmResult GetAnnotationReferenceText(DomainType story, unsigned cp, VString* out) override;
  // A fresh stream over a few bytes for a picture that has data (kind other than 0).
  BrmResult GetGraphic(DomainType story, unsigned cp, bool floating, GraphicType* graphic) override;
  BrmResult GetDataRange(DomainType story, unsigned cp, unsigned depth, unsigned* start, unsigned* end,
                         DDataType* type) override;
  BrmResult GetEditableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end, bool* plain) override;
  BrmResult GetVisibleParagraphBounds(DomainType story, unsigned cp, unsigned* start, unsigned* end) override;
  BrmResult GetVisibleWordBounds(DomainType story, unsigned cp, bool forward, unsigned* start, unsigned* end) override;
  BrmResult GetTextboxRangeByOffset(DomainType story, unsigned cp, unsigned* start, unsigned* end) override;

  BrmResult GetRowFormat(DomainType story, unsigned cp, unsigned depth, unsigned* start, unsigned* end,
                         wdSmallTAP* row) override;
  BrmResult GetCellRange(DomainType story, unsigned cp, unsigned depth, unsigned* start, unsigned* end) override;
  BrmResult GetCellIndex(DomainType story, unsigned cp, unsigned depth, unsigned* index) override;
  BrmResult GetCellRangeFromCellIndex(DomainType story, unsigned cp, unsigned depth, unsigned index, unsigned* start,
                                      unsigned* end) override;
  BrmResult GetSectionProperties(DomainType, unsigned, unsigned*, unsigned*, wdSmallSEP*) override { return kNo; }
  BrmResult GetNumFonts(unsigned* count) override;
  // A font that was not set answers 0x073700FE, as when no font table was given.
  BrmResult GetFont(unsigned index, wdSmallFFN* font) override;
  BrmResult GetBookmarkRange(unsigned, DomainType*, unsigned*, unsigned*) override { return kNo; }
  // The innermost field of the main story holding cp; kind none where there is none.
  BrmResult GetFieldInformation(DomainType story, unsigned cp, DFieldInfo* field) override;
  // The first field beginning in [start, end): type 37 a page reference, 88 a link.
  BrmResult ScanForFieldType(DomainType story, unsigned start, unsigned end, uint32_t type, unsigned* cp) override;
  // The n-th text box shape of the main text shows textbox n (id n + 1).
  BrmResult GetTextboxRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) override;
  BrmResult GetTextboxIDByOffset(DomainType story, unsigned cp, int* id) override;
  BrmResult GetTextboxRangeByID(DomainType, int, unsigned*, unsigned*) override { return kNo; }
  BrmResult DoesTextboxExist(DomainType, int, bool*) override { return kNo; }
  BrmResult GetSelectionDomain(DomainType* story) override {
    if (story == nullptr) return generalErrInvalidParameter;
    *story = selectionStory;
    return NO_ERROR;
  }
  // The number text, alignment, follow mode, style and level template of the paragraph's number.
  BrmResult GetAutoNumber(DomainType story, unsigned cp, VString* text, unsigned* alignment, unsigned* follow,
                          signed char* style, VString* levelTemplate) override;
  BrmResult GetAutoNumberCharacterFormat(DomainType story, unsigned cp, unsigned list, unsigned level,
                                         wdSmallCHP* chp) override;
  BrmResult GetListManager(IListManager**) override { return kNo; }
  BrmResult IsMatchingListAbove(const IListFormat*, IListManager*, unsigned short*) override { return kNo; }
  BrmResult GetFootnoteRange(DomainType, unsigned, unsigned*, unsigned*) override { return kNo; }
  BrmResult GetFootnoteReferenceOffset(DomainType, unsigned, unsigned*) override { return kNo; }
  BrmResult GetEndnoteRange(DomainType, unsigned, unsigned*, unsigned*) override { return kNo; }
  BrmResult GetEndnoteReferenceOffset(DomainType, unsigned, unsigned*) override { return kNo; }
  BrmResult GetAnnotationRange(DomainType, unsigned, unsigned*, unsigned*) override { return kNo; }
  BrmResult GetAnnotationReferenceOffset(DomainType, unsigned, unsigned*) override { return kNo; }
  BrmResult GetAbsolutelyPositionedTabInfo(DomainType, unsigned, unsigned*, unsigned*) override { return kNo; }
  // The revision of revisions holding the position (any story), else none.
  BrmResult GetRevision(DomainType story, unsigned cp, Revision* revision) override;
  BrmResult GetCurrentRevision(Revision*) override { return kNo; }
  BrmResult HasTrackedChange(bool*) override { return kNo; }
  // The main story's range the revision covers.
  BrmResult GetDomainAndCharRangeOfRevision(const Revision& revision, DomainType* story, unsigned* start,
                                            unsigned* end) override;

 private:
  static constexpr BrmResult kNo = generalErrNotImplemented;
  struct Range {
    unsigned start;
    unsigned end;
  };
  void ParagraphBounds(unsigned cp, unsigned* start, unsigned* end) const;
  bool IsHidden(DomainType story, unsigned cp) const;

  std::map<unsigned, std::u16string> stories;
  std::map<unsigned, wdSmallPAP> paragraphs;  // by paragraph start
  std::vector<std::pair<Range, wdSmallCHP>> characters;
  std::map<unsigned, std::vector<Range>> hidden;  // by story
  struct FieldSpec {
    unsigned begin;
    unsigned separator;
    unsigned end;
    uint32_t kind;
    std::string address;
  };
  std::vector<FieldSpec> fields;
  // The innermost field holding cp, null for none.
  const FieldSpec* FieldAt(unsigned cp) const;
  std::map<unsigned, std::u16string> symbols;
  struct Special {
    DCharType type;
    DShapeType shape;
    GraphicType graphic;
    std::u16string reference;
  };
  std::map<unsigned, Special> specials;
  struct Row {
    unsigned start;
    unsigned end;
    unsigned level;
    wdSmallTAP tap;
  };
  std::vector<Row> rows;
  std::map<unsigned, ListNumberSpec> numbers;  // by paragraph start
  std::map<unsigned, std::pair<std::u16string, uint8_t>> fonts;
  const Row* RowAt(DomainType story, unsigned cp, unsigned level) const;
  std::vector<unsigned> CellEnds(const Row& row) const;
  BrmResult Reference(unsigned cp, DCharType type, VString* out) const;
  std::vector<Range> textboxes;
  std::vector<Range> protectedRuns;
};

}  // namespace lettrino::testing
