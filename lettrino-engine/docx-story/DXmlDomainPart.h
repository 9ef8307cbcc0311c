// One story part of an open word document (the main document part, or footnotes, endnotes or
// comments). Its bytes stay XML in the part's working stream; the engine never builds a tree. The
// one scan of a story at open hands every paragraph's CP range to the paragraph-level cache and the
// byte offset of its start tag to the byte cache; afterwards a lookup re-reads the one paragraph that
// holds a CP from that offset with the streaming tokenizer.
//
// The text model: each paragraph gives its characters and then its mark (13); a table row's end is a
// one-character entry of its own (7) whose byte offset is its w:tr start tag. CharValueToCharType
// names the special values.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/FontsPartLookup.h"
#include "lettrino-engine/docx-story/DXmlElementStack.h"
#include "lettrino-engine/docx-story/XmlEditBuffer.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/DomainType.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "package/DVector.h"
#include "package/xmlpart/DXmlDataObject.h"
#include "platform/core/ResultCodes.h"

class VString;
class DXMLGenerator;

namespace lettrino {

class IFib;
class DLvc;
class DXmlByteCache;
class DDomainManager;
class DBkmkMgr;
class DFndRef;
class DAndRef;
class DFld;
class DRangePlex;
struct TrackedElement;
class DSttbfRMark;
class DTrackChangePlex;
class DXmlEditablePlex;
class DXmlStylesPart;
class DXmlNumbersPart;
class DXmlFontsPart;
class DXmlRelationshipPart;
class DCharFormat;
class DParaFormat;
struct GraphicType;
struct LvcEntry;

// The document-wide objects the scans at open fill; any member may be null (then what it records is
// not recorded). The identifier vectors hold owned heap texts; FreeParseIdentifiers frees them.
struct ParseDataObjects {
  IFib* fib = nullptr;                 // the story's first CP is the count of the stories before it
  DLvc* lvc = nullptr;                 // paragraph ranges and entries
  DXmlByteCache* byteCache = nullptr;  // paragraph start-tag offsets
  DDomainManager* domains = nullptr;
  DXmlEditablePlex* editable = nullptr;  // content controls and fields, in document CPs
  DBkmkMgr* bookmarks = nullptr;
  DFndRef* footnoteRefs = nullptr;
  DFndRef* endnoteRefs = nullptr;
  DAndRef* commentRefs = nullptr;
  DFld* fields = nullptr;              // of the story scanned, in story CPs
  DFndRef* textboxRefs = nullptr;      // one point per text box anchored in the main text
  DRangePlex* sections = nullptr;
  // Tracked insertions and deletions (w:ins, w:del around runs), in document CPs, with their authors
  // found in or added to the author table.
  DSttbfRMark* authors = nullptr;
  DTrackChangePlex* insertions = nullptr;
  DTrackChangePlex* deletions = nullptr;
  std::vector<char*> footnoteIds;
  std::vector<char*> endnoteIds;
  std::vector<char*> commentIds;
  std::vector<char*> commentRangeIds;
  std::vector<char*> bookmarkIds;
};
void FreeParseIdentifiers(ParseDataObjects* objects);

// Where a format scan of one paragraph stopped putting runs into the character format cache (the
// cache took as many as one scan may add): the CP and byte offset just after the last run it cached,
// and what the scan had read of the paragraph's properties by then. A lookup further on in that
// paragraph reads on from there instead of from the paragraph's start.
struct FormatResume {
  bool valid = false;
  uint32_t paragraph = 0;        // index in the paragraph-level cache
  uint32_t paragraphOffset = 0;  // the paragraph's byte offset
  uint32_t first = 0;            // the paragraph's CPs
  uint32_t end = 0;
  uint32_t cp = 0;
  uint32_t offset = 0;
  short paragraphStyle = 0x7FFF;
  wdSmallCHP markChp;
  wdSmallCHP markMask;
};

// A request to scan one paragraph; the tokenizer has just delivered its w:p item.
struct ParaParseParams {
  const DXMLTokenizerItem* item = nullptr;
  uint32_t firstCp = 0;
  uint32_t endCp = 0x7FFF7FFF;
  uint32_t firstCpOfInterest = 0;
  uint32_t flags = 0;  // kStoreText
  ParseDataObjects* objects = nullptr;
  uint32_t* count = nullptr;  // characters, the mark included
  uint8_t* entry = nullptr;   // 8-byte paragraph entry to fill (initial scan)
  uint32_t locateCp = 0x7FFF7FFF;
  uint32_t* locateOffset = nullptr;  // relative to the paragraph's byte origin
  DXmlElementStack* stack = nullptr;
  bool* sectionBreak = nullptr;
  // Format scans: when valid on entry, the scan reads on from it (the tokenizer stands at its offset,
  // item is a start tag standing for the paragraph's open w:p); on return, where the scan stopped
  // caching runs (not valid when it cached them all). origin is the byte offset item offsets count from.
  FormatResume* resume = nullptr;
  uint32_t origin = 0;
};

// One range marker of a story part (ScanForFloaters); the identifier and tag text are malloc'd and
// belong to the vector's owner (FreeFloaters).
struct DXmlFloaterElement {
  uint32_t kind = 0;  // 1 bookmark, 2 comment range, 3/4 move from/to, 5 permission, 6-9 custom-XML ranges
  uint32_t start = 0;  // 1 start element, 0 end element
  char* identifier = nullptr;
  char* tag = nullptr;  // the element re-written as an empty-element tag
  uint32_t tagLength = 0;
  uint32_t byteOffset = 0;
  uint32_t byteLength = 0;
};
void FreeFloater(DXmlFloaterElement* floater);
void FreeFloaters(DVector<DXmlFloaterElement>* floaters);

class DXmlDomainPart : public DXmlDataObject {
 public:
  static constexpr uint32_t kTextCacheSize = 1000;
  static constexpr uint32_t kBatchSize = 1000;
  static constexpr uint32_t kRowSlots = 50;
  static constexpr uint32_t kStoreText = 1;
  // A paragraph scan that puts the final formats of its runs from the CP of interest on into the
  // character format cache.
  static constexpr uint32_t kCacheFormats = 2;
  static constexpr uint32_t kCharFormatSlots = 15;
  static constexpr uint32_t kParaFormatSlots = 5;
  static constexpr uint32_t kNotCached = 0x7FFE7FFE;
  // Malformed UTF-8 inside text.
  static constexpr BrmResult kMalformedText = 4;
  static constexpr BrmResult kBookmarkWithoutName = 0x07370334;
  static constexpr BrmResult kCopyFailed = 0x07370001;
  // A text of the field, symbol and picture readers that cannot be allocated.
  static constexpr BrmResult kNoMemory = 0x073703FD;

  using DXmlDataObject::Load;
  DXmlDomainPart() = default;
  ~DXmlDomainPart() override;

  // The base load, then the text window. lvc, byte cache and domain manager are those the story's
  // lookups use; the domain manager may be null for a part read alone (then the window is not
  // emptied between stories).
  BrmResult Load(XmlDataLoadParams* params, unsigned kind, DXmlByteCache* cache, DDomainManager* domainManager);
  BrmResult Flush() override;
  void ClearCache();

  // Scans from the tokenizer's position (re-initialized at origin) to the end tag endTag.
  BrmResult ParseDomain(DomainType story, uint32_t origin, uint32_t limit, const char* endTag,
                        ParseDataObjects* objects, bool* finished, uint32_t* resume);
  BrmResult ParseParagraph(const ParaParseParams& params);

  // --- list entries (DXmlDomainPartListEntries.cpp)
  // A list paragraph's entry names its list (the numbering part's list id of its list override; an
  // override the part does not define leaves the paragraph out of lists) and starts the list when no paragraph before it
  // belongs to that list: the cache's first `before` entries, then the pending ones that follow them.
  // The list override and level that paragraph properties give an entry: their own, else their
  // style's (without a styles part, only their own).
  void TakeListFields(const wdSmallPAP& pap, const wdSmallPAP& mask, LvcEntry* entry);
  // A paragraph holding only a section break (no text, a w:sectPr) takes no number and does not count
  // in its list, as other office programs show it.
  static void LeaveSectionBreakOutOfLists(LvcEntry* entry);
  BrmResult IsSectionBreakOnly(uint32_t index, bool* only);
  BrmResult NameEntryList(DLvc* cache, uint32_t before, const std::vector<LvcEntry>& pending, LvcEntry* entry) const;
  // The entry of the paragraph holding cp again from its properties as written: list override, level,
  // list id and list start (row ends are left alone). *changed (may be null) tells whether it changed.
  BrmResult RegenerateListEntry(uint32_t cp, bool afterShift, bool* changed);

  BrmResult GetParagraphByteOffset(uint32_t cp, uint32_t* offset);
  // The part offset of the XML of the character at cp.
  BrmResult GetCharacterByteLocation(uint32_t cp, uint32_t* offset);
  BrmResult LoadTextCache(uint32_t cp, uint32_t count);
  // Any count: served window by window.
  BrmResult GetText(uint32_t cp, uint32_t count, VString* text);
  BrmResult GetText(uint32_t cp, uint32_t count, std::vector<uint16_t>* text);
  static uint32_t CharValueToCharType(uint16_t value);
  BrmResult GetCharType(uint32_t cp, uint32_t* type, uint32_t* breakClass);
  BrmResult GetElementStack(uint32_t cp, DXmlElementStack* stack);
  BrmResult GetCharacterInfo(uint32_t cp, CharInfoCacheItem* info);

  BrmResult HandleBookmarkStart(ParseDataObjects* objects, const DXMLTokenizerItem& item, uint32_t cp);
  BrmResult HandleBookmarkEnd(ParseDataObjects* objects, const DXMLTokenizerItem& item, uint32_t cp);
  BrmResult HandleCommentStart(ParseDataObjects* objects, const DXMLTokenizerItem& item, uint32_t cp);
  BrmResult HandleCommentEnd(ParseDataObjects* objects, const DXMLTokenizerItem& item, uint32_t cp);
  BrmResult AddFieldChar(uint32_t cp, uint16_t value, ParseDataObjects* objects);
  // A w:ins or w:del start tag opens a revision at the CP, its end tag closes it.
  BrmResult HandleTrackedChange(ParseDataObjects* objects, const DXMLTokenizerItem& item, uint32_t cp);
  // Reads a w:trPr (the tokenizer just past its start tag) up to its end tag for the row's tracked
  // insertion and deletion (empty w:ins and w:del); other elements are passed over.
  BrmResult ReadRowRevisions(TrackedElement* insertion, TrackedElement* deletion);
  // The tracked insertion and deletion of the paragraph or row end mark at cp, as its properties name them.
  static BrmResult AddMarkRevisions(ParseDataObjects* objects, uint32_t cp, const TrackedElement& insertion,
                                    const TrackedElement& deletion);

  // The styles and numbering parts the format lookups resolve through; numbers may be null.
  void SetFormatSources(DXmlStylesPart* stylesPart, DXmlNumbersPart* numbersPart);
  DXmlStylesPart* StylesSource() const { return styles; }
  DXmlNumbersPart* NumbersSource() const { return numbers; }
  // The final format of the character at cp and the CPs [first, end) that share it. fields is the
  // field plex of the story holding cp (in story CPs); any pointer may be null.
  BrmResult GetCharacterFormat(uint32_t cp, DFld* fields, uint32_t* first, uint32_t* end, wdSmallCHP* chp);
  // The direct properties of the paragraph holding cp, as written; every out-parameter may be null.
  BrmResult GetParagraphProperties(uint32_t cp, wdSmallPAP* pap, wdSmallPAP* papMask, wdSmallCHP* markChp,
                                   wdSmallCHP* markMask, wdSmallSEP* sep, wdSmallSEP* sepMask);
  // The final format of the paragraph whose first CP is cp.
  BrmResult GetParagraphFormat(uint32_t cp, wdSmallPAP* pap);
  // The range around cp that is displayed alike: kind 1 field code (not displayed), 2 field result,
  // 0 plain text; 4 deleted and 8 hidden are added (not displayed). comments are the comment
  // references (hidden references stay displayed); deletions the tracked deletions, which clip the
  // range (null: the format's deletion mark alone tells deleted text); ignoreDeletions shows deleted text.
  BrmResult GetDisplayableRange(uint32_t cp, DFld* fields, DAndRef* comments, DTrackChangePlex* deletions,
                                bool ignoreDeletions, uint32_t* first, uint32_t* end, bool* displayable,
                                uint32_t* kind);
  // The final section properties of the w:sectPr of the paragraph holding cp.
  BrmResult GetSectionProperties(uint32_t cp, wdSmallSEP* sep);
  BrmResult ConstructFinalSectionFormat(const wdSmallSEP& sep, const wdSmallSEP& mask, wdSmallSEP* final);
  BrmResult ConstructFinalParaFormat(const wdSmallPAP& pap, const wdSmallPAP& mask, wdSmallPAP* final);
  // The document defaults with the paragraph's style (its own or the default one) applied.
  BrmResult ConstructStyledParaFormat(const wdSmallPAP& pap, const wdSmallPAP& mask, wdSmallPAP* styled);
  bool FindCachedParaFormat(uint32_t cp, uint32_t* index) const;
  bool FindCachedCharFormat(uint32_t cp, uint32_t* index) const;
  void TouchCachedCharFormat(uint32_t index);
  void CacheCharFormat(uint32_t first, uint32_t end, const wdSmallCHP& chp);
  void CacheParaFormat(uint32_t cp, const wdSmallPAP& pap);
  // Tables. The grid of a table holds kMaxTableCells column widths in twips, 0 after the last column.
  static constexpr uint32_t kTableSlots = 5;
  // Full width that percentage widths (fiftieths of a percent) are taken of, in twips.
  static constexpr int32_t kFullTableWidth = 8640;
  // The cell boundaries, vertical merges and justification of the row whose end mark is at cp.
  BrmResult GetRowFormat(uint32_t cp, wdSmallTAP* tap);
  // The indent and grid of the table holding cp, from the table cache or its w:tbl start tag; *grid
  // stays valid until the cache changes. Either pointer may be null.
  BrmResult GetTableProperties(uint32_t cp, int16_t* indent, const int16_t** grid);
  // Reads the w:tblPr indent and w:tblGrid columns of the table whose w:tbl start tag is at offset.
  BrmResult ParseTableProperties(uint32_t offset, int16_t* indent, int16_t grid[kMaxTableCells]);
  // Read a w:trPr / w:tcPr whose start tag was just read, up to its end tag; each pointer may be null.
  BrmResult ParseRowProperties(int16_t* gridBefore, int16_t* justification, bool* deleted, bool* hidden);
  BrmResult ParseCellProperties(int16_t* width, uint16_t* mergeFlags, int16_t* gridSpan);
  // The width an item of w:tblInd, w:tcW or w:gridCol gives, in twips.
  static BrmResult GetTableWidth(const DXMLTokenizerItem& item, int16_t* width);
  // The byte offset of the n-th cell (from 0) of the row whose end mark is at cp: of its w:tcPr when it
  // has one (*hasProperties), else of its w:tc.
  BrmResult FindTcpr(uint32_t cp, uint32_t n, uint32_t* offset, bool* hasProperties);
  uint32_t CachedTableCount() const { return tableCount; }
  // The fonts part symbols name their fonts in, and this part's relationships part (hyperlink and
  // picture targets); either may be null.
  void SetPackageSources(DXmlFontsPart* fontsPart, DXmlRelationshipPart* relationshipsPart);
  DXmlFontsPart* FontsSource() const { return fonts; }
  DXmlRelationshipPart* RelationshipsSource() const { return relationships; }

  // Fields, symbols, positioned tabs and pictures: the details of the element behind one character.
  // The kind and text of the field whose begin mark is at the story CP: the text is a hyperlink's
  // target or a bookmark name (kind 4, empty text, for other fields).
  BrmResult GetFieldInformation(uint32_t storyCp, DFieldInfo::FieldType* type, VString* text);
  // The field at the tokenizer's item (w:fldChar, w:fldSimple or w:hyperlink); reads on from it.
  BrmResult ParseField(const DXMLTokenizerItem& item, DFieldInfo::FieldType* type, VString* text);
  // A field instruction: HYPERLINK (with \l: internal), PAGEREF and TOC; anything else is kind 4.
  static BrmResult ParseInstrText(const char* instruction, uint32_t length, DFieldInfo::FieldType* type,
                                  VString* text);
  // The character (one UTF-16 unit) and font index of the w:sym at cp; other characters set nothing.
  BrmResult GetSymbolInfo(uint32_t cp, VString* character, uint32_t* font);
  // Alignment (left 0, center 1, right 2) and leader (dot 1, hyphen 2, underscore 3, middleDot 5,
  // else 0) of the w:ptab at cp.
  BrmResult GetAbsolutelyPositionedTabInfo(uint32_t cp, uint32_t* alignment, uint32_t* leader);
  // The picture at cp: kind 8 with its size in twips when the element gives one, and the package
  // path of its picture part in a new malloc'd text (null when there is no picture part inside the
  // package: external targets, targets above the package root, no single picture).
  BrmResult GetGraphic(uint32_t cp, GraphicType* graphic, char** path);
  // Reads the w:pict, w:object or w:drawing element whose start tag the tokenizer just delivered:
  // character value 1 (one picture), 8 (one text box: v:textbox or wps:txbx) or 15, its size and its
  // picture path. An mc:AlternateContent is read as the first picture element of the one alternative
  // EnterAlternateContent takes, the other alternatives read past. Any out-parameter may be null; *last
  // receives the element's end tag item (valid until the next read).
  BrmResult ParsePictObjectDrawing(const DXMLTokenizerItem& item, uint16_t* value, GraphicType* graphic,
                                   char** path, DXMLTokenizerItem* last = nullptr);
  // A CSS style text "name:value;name:value" into names and values paired by position (new
  // malloc'd texts owned by the caller).
  static BrmResult ParseProperty(const char* text, uint32_t length, DVector<char*>* names,
                                 DVector<char*>* values);
  // A CSS length in pt or in to twips; other units and texts shorter than 3 characters give 0.
  static BrmResult ConvertToTWIP(const char* text, int32_t* twips);

  // Property writing. Each writer rewrites the content of the one property element whose start tag is
  // at a byte offset: only the children the format marks change, every other child stays as it stood,
  // new children are appended; the bytes change through the tracked edits of the open change.
  // hasElement false: the offset is the place for a new element.
  BrmResult UpdateRpr(uint32_t offset, const DCharFormat* format, bool hasElement);
  BrmResult UpdatePpr(uint32_t offset, const DParaFormat* format, bool hasElement);
  // A marked character style keeps only w:rStyle (set to the style's id) and w:rPrChange.
  BrmResult ApplyCharacterStyleToRpr(uint32_t offset, const DCharFormat* format);
  // A marked paragraph style keeps only w:pStyle, w:pPrChange and w:sectPr.
  BrmResult ApplyParagraphStyleToPpr(uint32_t offset, const DParaFormat* format);
  // Appends the w:numPr the format asks for to the buffer; readExisting: the children of the existing
  // w:numPr whose start tag is at offset are kept or changed. A removed list leaves no w:numPr, or
  // (styleList: the paragraph's style carries a list) one of list override 0.
  BrmResult UpdateNumPr(uint32_t* length, char** buffer, const DParaFormat* format, bool readExisting,
                        uint32_t offset = 0, bool styleList = false);
  // Whether the style of the paragraph whose w:pPr starts at offset carries a list.
  BrmResult StyleCarriesList(uint32_t offset, bool* carries);
  // The vertical merge state (w:vMerge) of each cell of the row whose end mark is at cp.
  BrmResult UpdateRowFormat(uint32_t cp, const wdSmallTAP* row);
  // The runs and paragraph marks of [first, end) take the character format (runs split only at the
  // range's ends); the paragraphs holding [first, end) the paragraph format (row ends passed over).
  BrmResult SetCharacterFormat(uint32_t first, uint32_t end, const DCharFormat* format);
  BrmResult SetParagraphFormat(uint32_t first, uint32_t end, const DParaFormat* format, bool apply);
  // Splits the runs at the range's ends, then visits each character of [first, end) that holds run
  // properties: the first CP of each run, and each paragraph mark (its paragraph tag split first).
  BrmResult ForEachRunOfRange(uint32_t first, uint32_t end, const std::function<BrmResult(uint32_t)>& visit);

  // --- editing (DXmlDomainPartInsert.cpp, DXmlDomainPartRawProperties.cpp, DXmlDomainPartMarkers.cpp)
  // Every byte change goes through the tracked primitives, so that one change of the document undoes
  // the part's bytes exactly; the byte cache entries after a change are shifted lazily. CPs are
  // document CPs of the story current in the domain manager (without a domain manager the whole
  // paragraph-level cache is the story).
  static constexpr uint32_t kAnyParagraph = 0x7FFF7FFF;
  // Text asked to go directly after a field begin character, or onto a row end: nothing is changed.
  static constexpr BrmResult kNoPlaceForText = generalErrInvalidParameter;
  // The text to insert as XML: text elements (opened when asked, or when markup comes first) and
  // special elements for tabs, breaks and field characters; paragraph marks are dropped.
  static BrmResult EscapeString(const uint16_t* text, uint32_t count, bool openTextElement, char** buffer,
                                uint32_t* size, bool* markupEmitted);
  using DXmlDataObject::InsertAndTrack;
  using DXmlDataObject::RemoveAndTrack;
  // cp names the paragraph from which the byte cache moves (kAnyParagraph: the story's first).
  BrmResult InsertAndTrack(uint32_t cp, uint32_t offset, const char* bytes, uint32_t count);
  BrmResult RemoveAndTrack(uint32_t cp, uint32_t offset, uint32_t count);
  BrmResult UpdateXmlByteOffsets(uint32_t cp, uint32_t offset, int32_t delta);
  // Where the paragraph's w:pPr is (*has) or belongs; 0 when it has no place.
  BrmResult FindPpr(uint32_t cp, uint32_t* offset, bool* has);
  // The w:sectPr of the paragraph's w:pPr (*length > 0), or where one belongs (*length 0: before a
  // tracked property change, else before the end tag); *offset 0 when the paragraph has no w:pPr.
  BrmResult FindSectPr(uint32_t cp, uint32_t* offset, uint32_t* length);
  // The paragraph's section break goes (nothing changes without one).
  BrmResult RemoveSectPr(uint32_t cp);
  // Where the character's w:rPr is (*has) or belongs (a paragraph mark's inside the w:pPr).
  BrmResult FindRpr(uint32_t cp, uint32_t* offset, bool* has);
  // Gives the paragraph of cp a start tag, an end tag and a w:pPr.
  BrmResult EnsureParagraphTagIsSplit(uint32_t cp);
  // Marks the text element holding cp xml:space="preserve".
  BrmResult SetPreserveSpaceAttr(uint32_t cp, bool preserve = true);
  // Closes and reopens the run around cp and the tracked change around the run; *offset (may be null)
  // is the place between the halves. The elements around them (hyperlinks, fields, content controls)
  // keep their extent. withinRun: only the run and what it holds split.
  BrmResult SplitRun(uint32_t cp, uint32_t* offset, bool withinRun = false);
  // UTF-16 text with paragraph marks (13; 7 is taken as one) at cp.
  BrmResult AddText(uint32_t cp, const uint16_t* text, uint32_t count);
  // The field end characters that the last AddText moved (a paragraph mark typed inside a hyperlink or
  // a simple field closes it before the mark), from their CPs before it to their CPs after it.
  const std::vector<FieldMarkMove>& MovedFieldEnds() const { return movedFieldEnds; }
  // Text without paragraph marks at cp.
  BrmResult InsertText(uint32_t cp, const uint16_t* text, uint32_t count);
  // moves (may be null) gets the field end characters the split moved before the new mark.
  BrmResult InsertParagraph(uint32_t cp, std::vector<FieldMarkMove>* moves = nullptr);
  // After count characters were inserted at cp: the text window and the format caches follow.
  void AddCharsToCache(uint32_t cp, const uint16_t* text, uint32_t count);

  // Raw property transfer. The tokenizer has just read item, the start tag of a w:rPr or w:pPr, from a
  // restart at origin; the element goes into the buffer at position, without w:vanish and without
  // tracked-property children when asked. An element that would be empty is not copied.
  BrmResult CopyPrToBuffer(uint32_t origin, const DXMLTokenizerItem* item, char** buffer, uint32_t* length,
                           uint32_t position, bool leaveOutVanish, bool leaveOutTracked, bool leaveOutSection = false);
  BrmResult GetRpr(uint32_t cp, char** buffer, uint32_t* length, uint32_t position, bool leaveOutVanish,
                   bool leaveOutTracked);
  BrmResult GetRawCharFormat(uint32_t cp, char** buffer, uint32_t* length);
  // The paragraph's w:pPr with the run properties of the character at cp in place of the mark's;
  // leaveOutSection also drops a w:sectPr (a copy for another paragraph).
  BrmResult GetPpr(uint32_t cp, char** buffer, uint32_t* length, bool leaveOutVanish, bool leaveOutTracked,
                   bool leaveOutSection = false);
  // The runs and paragraph marks of [first, end) take the w:rPr bytes in place of their own (runs split
  // at the range's ends); count 0 removes their run properties.
  BrmResult SetRpr(uint32_t first, uint32_t end, const char* bytes, uint32_t count);
  BrmResult SetPpr(uint32_t first, uint32_t end, const char* bytes, uint32_t count);
  // The mark of cp's paragraph takes the run properties of the character at cp.
  BrmResult ReplaceEOPRpr(uint32_t cp);
  BrmResult RemoveRpr(uint32_t cp);
  BrmResult RemovePpr(uint32_t cp);

  // Range markers (bookmarks, comment ranges, move, permission and custom-XML ranges) in the bytes
  // [first, end) of the part: all of them, or (pairing) those whose partner lies outside.
  BrmResult ScanForFloaters(uint32_t first, uint32_t end, DVector<DXmlFloaterElement>* floaters, bool collectAll);

  // Removing text of the current story (document CPs). RemoveText takes any range of one story:
  // paragraphs and rows it holds whole go as elements (a table losing its last row goes whole), the
  // mark of the first paragraph joins it with the rest of the last one; a cell's last paragraph mark
  // goes only with its row (wdmErrBadTableDefinition otherwise), a hyperlink or simple field whole or
  // not at all (kFieldCut). The range markers of the range are
  // kept or dropped as their partners decide. The byte cache, the paragraph-level cache and the story
  // length follow.
  BrmResult RemoveText(uint32_t first, uint32_t end);
  // A range holding a hyperlink's or simple field's begin or end character without the other.
  static constexpr BrmResult kFieldCut = generalErrInvalidParameter;
  // [first, end) inside one paragraph, its mark excluded; the caller updates the caches and length.
  BrmResult RemoveTextInParagraph(uint32_t first, uint32_t end);
  // Removes the paragraph mark at cp, joining its paragraph with the next one.
  BrmResult MergeParagraphs(uint32_t cp);
  // Unwraps the field whose begin, separator and end characters are at those CPs, keeping its result.
  BrmResult RemoveFieldChars(uint32_t begin, uint32_t separator, uint32_t end);
  // When the character at cp lies in a smart tag, every smart tag of its paragraph is unwrapped.
  BrmResult RemoveSmartTagsFromParagraph(uint32_t cp);

  // Range markers during edits. The gap of cp: the bytes between the XML of the character before cp
  // and the XML of cp itself; either out may be null.
  BrmResult FloaterSearchRange(uint32_t cp, uint32_t* from, uint32_t* to);
  // Where markers for cp are written (splitting a run that holds cp inside it); 0: no place.
  BrmResult ValidFloaterOffset(uint32_t cp, uint32_t* offset);
  // Before [first, end) is removed: the markers that must stand at first afterwards, in order.
  BrmResult HandleFloatersBeforeDelete(uint32_t first, uint32_t end, DVector<DXmlFloaterElement>* list);
  // After the removal: writes the list at cp and frees it; without a place, the markers stay put.
  BrmResult HandleFloatersAfterDelete(uint32_t cp, DVector<DXmlFloaterElement>* list);
  // After count characters were inserted at cp: bookmark starts and every end marker before the
  // new text, starts of other ranges whose end lies elsewhere after it.
  BrmResult HandleFloatersAfterInsert(uint32_t cp, uint32_t count);
  // Bookmarks by name (UTF-8). Not found leaves the outputs untouched; every out may be null.
  BrmResult FindBookmarkFloaters(uint32_t start, uint32_t end, const char* name, uint32_t* startOffset,
                                 uint32_t* startLength, uint32_t* endOffset, uint32_t* endLength);
  // *id: a malloc'd copy of the bookmark's identifier (null when it has none).
  BrmResult GetBookmarkID(uint32_t cp, const char* name, char** id);
  // Writes the start and end elements, both or neither (a CP where no marker can stand writes nothing).
  BrmResult AddBookmark(uint32_t start, uint32_t end, const char* name, const char* id);
  BrmResult RenameBookmark(uint32_t start, uint32_t end, const char* oldName, const char* newName);
  BrmResult DeleteBookmark(uint32_t start, uint32_t end, const char* name);
  // A UTF-8 text as XML attribute text ("&", "<", ">" and the double quote escaped).
  static BrmResult EscapeAttributeText(const char* text, std::string* escaped);

  // Times the part's XML was positioned for a read since the load.
  uint32_t GetPartReadCount() const { return partReads; }

  uint32_t TextCacheFirst() const { return cacheFirst; }
  // Characters the scans of this part have added to the current story so far.
  uint32_t StoryProgress() const { return storyProgress; }
  void ResetStoryProgress() { storyProgress = 0; }
  uint32_t TextCacheEnd() const { return cacheEnd; }
  // Where a format lookup further on in the paragraph the last format scan stopped in reads on from.
  const FormatResume& GetFormatResume() const { return formatResume; }

 protected:
  // Reads into the mc:AlternateContent whose start tag the tokenizer just delivered, taking one of its
  // alternatives: the first mc:Choice that requires only what this reader understands, else the
  // mc:Fallback. *found tells whether the taken alternative holds a w:pict, w:object or w:drawing: then
  // *graphic is its start tag; otherwise the content's end tag has been read.
  BrmResult EnterAlternateContent(const DXMLTokenizerItem& content, DXMLTokenizerItem* graphic, bool* found);
  // Positions the stream at a byte offset of the part and starts the tokenizer there.
  BrmResult Restart(uint32_t offset);
  BrmResult ReadItem(DXMLTokenizerItem* item);

 private:
  // Removes every element that finder locates for cp (its w:rPr or w:pPr), each through the tracked
  // removal.
  BrmResult RemovePropertyElements(uint32_t cp, BrmResult (DXmlDomainPart::*finder)(uint32_t, uint32_t*, bool*));
  BrmResult ParseGraphicElement(const DXMLTokenizerItem& item, uint16_t* value, GraphicType* graphic, char** path,
                                DXMLTokenizerItem* last);
  struct ParagraphScan;
  BrmResult ScanText(ParagraphScan* scan, const DXMLTokenizerItem& start);
  BrmResult ScanRun(ParagraphScan* scan);
  BrmResult EmitReference(ParagraphScan* scan, const DXMLTokenizerItem& item, uint16_t value);
  BrmResult SkipWithStack(ParagraphScan* scan, uint32_t* end);
  BrmResult FillWindow(uint32_t firstParagraph, uint32_t lastParagraph);
  BrmResult ScanStoredParagraph(uint32_t index, uint32_t first, uint32_t end, uint32_t interest, uint32_t flags,
                                DXmlElementStack* stack, uint32_t* locateOffset = nullptr);
  DomainType StoryOf(uint32_t cp) const;
  BrmResult RowEndMarkFormat(wdSmallCHP* chp);
  struct RunFormat;
  BrmResult CacheRunFormat(ParagraphScan* scan, uint32_t first, const RunFormat& run);

  // One direct child of a property element: its item offsets in the part, the end of its first tag,
  // and whether that tag was an empty-element tag.
  struct PropertyChild {
    uint32_t start = 0;
    uint32_t tagEnd = 0;
    uint32_t end = 0;
    bool empty = true;
    std::string name;
  };
  // The children of the property element whose start tag (of that name) is at offset; *found false,
  // with result 0, when the offset holds no such start tag. Text and comments between children are
  // not children.
  BrmResult ReadPropertyChildren(uint32_t offset, const char* name, std::vector<PropertyChild>* children,
                                 uint32_t* contentStart, uint32_t* contentEnd, bool* found);
  // Loads the first tag of a child into the generator (the tokenizer stays just after it).
  BrmResult LoadPropertyChild(const PropertyChild& child, DXMLGenerator* tag);
  // Appends bytes of the part as they stand.
  BrmResult CopyPartBytes(uint32_t start, uint32_t end, char** buffer, uint32_t* length);
  // Appends the child with its first tag as the generator now holds it and the rest as it stood.
  BrmResult AppendEditedChild(const PropertyChild& child, const DXMLGenerator& tag, char** buffer,
                              uint32_t* length);
  // The style reference of the property element (of that name) whose start tag is at offset: the
  // styleElement child, set to the id styleId gives (left as it stands for an empty id; added first
  // when missing), and the kept children as they stand stay; every other child goes. styleId is asked
  // only when the element is there; its error is the result.
  BrmResult ApplyStyleToProperties(uint32_t offset, const char* element, const char* styleElement,
                                   std::initializer_list<const char*> kept,
                                   const std::function<BrmResult(std::string*)>& styleId);
  // Replaces the bytes [start, end) of the part by the new ones through the tracked edits.
  BrmResult ReplacePartBytes(uint32_t start, uint32_t end, const char* bytes, uint32_t length);
  BrmResult WriteCellMerge(uint32_t offset, bool hasProperties, uint16_t flags);

  struct TableEntry {
    uint32_t first = 0;  // the table's first CP and end CP
    uint32_t end = 0;
    uint32_t depth = 0;
    int16_t grid[kMaxTableCells] = {};
    int16_t indent = 0;
  };
  BrmResult LocateTableTag(uint32_t first, uint32_t depth, uint32_t* offset);
  struct RowReading;
  BrmResult ReadRow(uint32_t offset, const TableEntry& table, bool ownWidths, RowReading* row);
  TableEntry tables[kTableSlots];
  uint32_t tableCount = 0;

  struct CharFormatEntry {
    uint32_t first = 0;
    uint32_t end = 0;
    wdSmallCHP chp;
  };
  struct ParaFormatEntry {
    uint32_t cp = 0;
    wdSmallPAP pap;
  };
  BrmResult ReadItemAt(uint32_t cp, DXMLTokenizerItem* item);
  BrmResult ResolvePicturePath(const DXMLTokenizerAttribute* id, char** path) const;

  // Removal helpers.
  void ResizeStory(int32_t delta);
  BrmResult CheckEditRange(uint32_t first, uint32_t end);
  BrmResult CheckCellMarks(uint32_t first, uint32_t end);
  BrmResult CheckFieldTags(uint32_t first, uint32_t end);
  BrmResult RemoveRanges(uint32_t first, uint32_t end);
  BrmResult RemoveWholeElement(uint32_t first, uint32_t end, bool row, uint32_t depth);
  BrmResult CountRows(uint32_t tableOffset, uint32_t* rows);
  BrmResult DropUncountedWhiteSpace(uint32_t cp);
  // The bytes of the element whose start or empty-element tag is at offset.
  BrmResult ElementExtent(uint32_t offset, uint32_t* length, DXMLTokenizerItem* first);
  BrmResult MoveParagraphBefore(uint32_t cp, const CharInfoCacheItem& first, const CharInfoCacheItem& second);
  BrmResult MoveMarkRunProperties(uint32_t cp, uint32_t secondMark);
  // The paragraph's section break as stored (nothing appended without one); the paragraph's own
  // section break replaced by a copy (nothing done for an empty copy).
  BrmResult CopySectPr(uint32_t cp, XmlFragment* section);
  BrmResult ReplaceSectPr(uint32_t cp, const XmlFragment& section);
  // The section break of the paragraph of from goes to the paragraph of to.
  BrmResult MoveSectPr(uint32_t from, uint32_t to);
  // Markers.
  void CurrentStory(uint32_t* first, uint32_t* end) const;
  BrmResult CharacterXml(uint32_t cp, uint32_t* start, uint32_t* end);
  // The markers standing from the gap of first through the gap of end.
  BrmResult ScanGap(uint32_t first, uint32_t end, DVector<DXmlFloaterElement>* list);
  BrmResult FindMarkerInGap(uint32_t cp, const char* element, const char* attribute, const std::string& value,
                            const char* plain, uint32_t* offset, uint32_t* length, char** id);

  // Editing helpers.
  BrmResult ReadPartBytes(uint32_t offset, uint32_t count, char* out);
  // Moves *offset on to the first '<' before end (text the tokenizer passes over after a restart).
  BrmResult SkipToMarkup(uint32_t* offset, uint32_t end);
  BrmResult AppendPartBytes(uint32_t offset, uint32_t count, XmlFragment* fragment, uint32_t position);
  BrmResult StoryBounds(uint32_t* first, uint32_t* length) const;
  bool StartsStory(uint32_t cp) const;
  BrmResult InsertByteCacheEntry(uint32_t index, uint32_t value);
  BrmResult FindContainerRpr(uint32_t container, uint32_t* offset, bool* has);
  BrmResult SplitAt(const DXmlElementStack& stack, uint32_t cp, bool paragraphToo, const XmlFragment& runProperties,
                    const XmlFragment& paragraphProperties, uint32_t* splitPoint, uint32_t* slot,
                    std::vector<uint32_t>* movedEnds);
  BrmResult ReopenTextTag(const DXmlElement& element, bool beforeSpace, XmlFragment* tag);
  BrmResult InsertTextAt(uint32_t cp, const uint16_t* text, uint32_t count, bool* keepCaches);
  // The element holding the stack's character as text (w:t, w:instrText, w:delText...), null for none.
  BrmResult TextHolder(const DXmlElementStack& stack, const DXmlElement** element);
  BrmResult InsertIntoText(const DXmlElementStack& prev, const DXmlElement& element, uint32_t cp, const uint16_t* text, uint32_t count,
                           XmlFragment* fragment, uint32_t* place, bool* inPlace);
  BrmResult NewRun(uint32_t rprCp, const uint16_t* text, uint32_t count, XmlFragment* fragment);

  DXmlStylesPart* styles = nullptr;
  DXmlNumbersPart* numbers = nullptr;
  DXmlFontsPart* fonts = nullptr;
  FontsPartLookup fontLookup;  // the fonts part as the property readers look names up
  DXmlRelationshipPart* relationships = nullptr;
  CharFormatEntry charFormats[kCharFormatSlots];
  ParaFormatEntry paraFormats[kParaFormatSlots];
  uint32_t charFormatCount = 0;
  uint32_t paraFormatCount = 0;
  FormatResume formatResume;
  uint32_t partReads = 0;

  DLvc* lvc = nullptr;
  DXmlByteCache* byteCache = nullptr;
  DDomainManager* domains = nullptr;
  DomainType currentStory = kDomainMain;
  int32_t fieldDepth = 0;
  uint32_t resumeOffset = 0;
  uint32_t storyProgress = 0;
  uint16_t* textCache = nullptr;
  std::vector<FieldMarkMove> movedFieldEnds;
  uint32_t cacheFirst = 0;
  uint32_t cacheEnd = 0;
};

}  // namespace lettrino
