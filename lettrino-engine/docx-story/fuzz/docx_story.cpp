// Hands arbitrary bytes to the story scan as the main document part of a small package whose footnotes
// part holds two notes: scans the main story, the footnotes and the text boxes, then reads every CP's
// text, element stack, character format, displayable range, field, symbol, positioned tab and picture
// (through a fixed relationships part and fonts part), every paragraph's format and every row's format.
// Damaged XML and malformed UTF-8 must give result codes, never a crash or a read elsewhere.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlEditablePlex.h"
#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlRelationshipPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-story/DXmlMainDocPart.h"
#include "lettrino-engine/docx-story/DXmlRefDocPart.h"
#include "lettrino-engine/docx-story/tests/support/StoryScanObjects.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/model/tests/support/FakeFib.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/xmlpart/DXmlByteCache.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "platform/core/VString.h"
#include "testsupport/ScratchFolder.h"

namespace {

// The folder is made on the first call and shared by every later input of the process.
const std::string& StoryFuzzFolder() {
  static const std::string folder = officina::test::MakeScratchFolder("docx_story");
  return folder;
}

// The notes stand in the order 2, 1, so file order and id order differ. Note 1 also has edge
// spaces that are preserved and an empty second paragraph.
const char kFootnotes[] =
    "<?xml version=\"1.0\"?><w:footnotes xmlns:w=\"u\">"
    "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
    "<w:footnote w:id=\"2\"><w:p><w:r><w:footnoteRef/><w:t>two</w:t></w:r></w:p></w:footnote>"
    "<w:footnote w:id=\"1\"><w:p><w:r><w:t xml:space=\"preserve\"> one </w:t></w:r></w:p><w:p/></w:footnote>"
    "</w:footnotes>";

// Gives the input something to refer to: Heading1 inherits from Normal and adds centring and bold,
// Emph adds italics, and the document defaults set 20 half-points, which is 10 pt.
const char kStyles[] =
    "<?xml version=\"1.0\"?><w:styles xmlns:w=\"u\"><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"20\"/>"
    "</w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
    "<w:name w:val=\"Normal\"/></w:style><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:basedOn "
    "w:val=\"Normal\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Emph\"><w:rPr><w:i/></w:rPr></w:style></w:styles>";

// One target of each shape, reached from the input by rId1 to rId4: an external address with an
// escaped ampersand, a path relative to the part's folder, one that climbs two levels although the
// base "word/" has only one, and one absolute within the package.
const char kRelationships[] =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"r\"><Relationship Id=\"rId1\" Target=\"http://a/?b&amp;c\" "
    "TargetMode=\"External\"/><Relationship Id=\"rId2\" Target=\"media/image1.png\"/><Relationship Id=\"rId3\" "
    "Target=\"../../up.png\"/><Relationship Id=\"rId4\" Target=\"/word/media/x.emf\"/></Relationships>";

// Just one font is listed, so other font names in the input have no entry here.
const char kFonts[] = "<?xml version=\"1.0\"?><w:fonts xmlns:w=\"u\"><w:font w:name=\"Wingdings\"/></w:fonts>";

// Field, symbol, positioned tab and picture of the character; results are not looked at.
void ReadDetails(lettrino::DXmlDomainPart* part, uint32_t cp) {
  lettrino::DFieldInfo::FieldType type;
  VString text;
  part->GetFieldInformation(cp, &type, &text);
  uint32_t font = 0, alignment = 0, leader = 0;
  part->GetSymbolInfo(cp, &text, &font);
  part->GetAbsolutelyPositionedTabInfo(cp, &alignment, &leader);
  lettrino::GraphicType graphic{};
  char* path = nullptr;
  part->GetGraphic(cp, &graphic, &path);
  // path is still null when no picture was found, which free accepts; otherwise the buffer belongs
  // to this caller.
  free(path);
}


}  // namespace

// Scans the stories in document order, because each one's CPs begin where the one before ends:
// main story, footnotes, text boxes. A failed load or scan skips the reads that depend on it and
// falls through to the unloading at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (StoryFuzzFolder().empty()) return 0;
  lettrino::test::FakeExtender extender(StoryFuzzFolder());
  lettrino::DataLoadParams load;
  load.extender = &extender;
  load.workingFilePrefix = "9";
  story_support::WorkingFile main(reinterpret_cast<const char*>(data), size);
  // The size leaves out the literal's terminating zero, so the part ends with its last tag.
  story_support::WorkingFile notes(kFootnotes, sizeof kFootnotes - 1);
  story_support::WorkingFile stylesFile(kStyles, sizeof kStyles - 1);
  story_support::WorkingFile relsFile(kRelationships, sizeof kRelationships - 1);
  story_support::WorkingFile fontsFile(kFonts, sizeof kFonts - 1);
  // Declared before the parts, so it is destroyed after them; they are loaded with a pointer to
  // its byte cache.
  story_support::ScanObjects scan;
  // Returning here or after the next check needs no unloading, since no part has been declared
  // yet.
  if (!main.ready || !notes.ready || !stylesFile.ready || !relsFile.ready || !fontsFile.ready) return 0;
  if (scan.Load(&load) != NO_ERROR) return 0;
  lettrino::test::FakeFib fib;
  lettrino::DRangePlex texts, boxes;
  texts.LoadStored(101, nullptr, 0);
  boxes.LoadStored(109, nullptr, 0);
  lettrino::XmlDataLoadParams params;
  // One params object serves all the parts: only partStream is switched, and that must happen
  // before each Load.
  params.dataLoadParams = &load;
  params.lvc = &scan.lvc;
  params.partStream = &main.stream;
  lettrino::DXmlMainDocPart mainPart;
  lettrino::DXmlRefDocPart notesPart;
  lettrino::DXmlStylesPart styles;
  lettrino::DXmlRelationshipPart rels;
  lettrino::DXmlFontsPart fonts;
  lettrino::ParseDataObjects& objects = scan.objects;
  objects.fib = &fib;
  lettrino::DXmlEditablePlex editable;
  objects.editable = &editable;
  bool finished = false;
  if (mainPart.Load(&params, 1, &scan.byteCache, nullptr) == NO_ERROR &&
      mainPart.ParseFile(&objects, &finished) == NO_ERROR) {
    // The main story covers [0, length); the same number is the first CP of the footnotes further
    // down.
    const uint32_t length = mainPart.StoryProgress();
    fib.lengths[lettrino::kDomainMain] = static_cast<int32_t>(length);
    std::vector<uint16_t> text;
    // Reads the whole story in one call while no styles, fonts or relationships are attached yet.
    mainPart.GetText(0, length, &text);
    // Character by character, as the layout asks; bounded so that one input stays quick.
    params.partStream = &stylesFile.stream;
    if (styles.Load(&params, nullptr) == NO_ERROR) mainPart.SetFormatSources(&styles, nullptr);
    params.partStream = &relsFile.stream;
    const bool relsLoaded = rels.Load(&params, "word/", lettrino::DXmlRelationshipPart::kMainKind) == NO_ERROR;
    params.partStream = &fontsFile.stream;
    const bool fontsLoaded = fonts.Load(&params, nullptr, nullptr) == NO_ERROR;
    // A part that did not load is passed as null, so the reads below also have to cope with a
    // missing source.
    mainPart.SetPackageSources(fontsLoaded ? &fonts : nullptr, relsLoaded ? &rels : nullptr);
    for (uint32_t cp = 0; cp < length && cp < 4000; ++cp) {
      uint32_t type = 0, breakClass = 0;
      mainPart.GetCharType(cp, &type, &breakClass);
      lettrino::CharInfoCacheItem info;
      mainPart.GetCharacterInfo(cp, &info);
      uint32_t first = 0, end = 0, kind = 0;
      lettrino::wdSmallCHP chp;
      mainPart.GetCharacterFormat(cp, &scan.fields, &first, &end, &chp);
      bool displayable = false;
      mainPart.GetDisplayableRange(cp, &scan.fields, nullptr, nullptr, false, &first, &end, &displayable, &kind);
      ReadDetails(&mainPart, cp);
    }
    for (uint32_t p = 0; p < scan.lvc.GetCount() && p < 4000; ++p) {
      uint32_t first = 0, end = 0;
      lettrino::wdSmallPAP pap;
      if (scan.lvc.GetRangeByIndex(p, &first, &end, nullptr) != NO_ERROR) continue;
      // The paragraph is named by its first CP; the range comes from the paragraph plex that the
      // scan filled.
      mainPart.GetParagraphFormat(first, &pap);
      // Every row end mark's row format and its first cells' property offsets.
      if (!scan.lvc.Entry(p).Has(lettrino::LvcEntry::kRowEnd)) continue;
      lettrino::wdSmallTAP tap;
      mainPart.GetRowFormat(first, &tap);
      uint32_t offset = 0;
      bool hasProperties = false;
      mainPart.FindTcpr(first, 0, &offset, &hasProperties);
      mainPart.FindTcpr(first, 1, &offset, &hasProperties);
    }
    // Detaches the helper parts, so the text box scan and read further down run on mainPart
    // without them.
    mainPart.SetFormatSources(nullptr, nullptr);
    mainPart.SetPackageSources(nullptr, nullptr);
    params.partStream = &notes.stream;
    if (notesPart.Load(&params, 2, &scan.byteCache, nullptr) == NO_ERROR &&
        notesPart.ParseFile(&objects, lettrino::kDomainFootnote, &scan.footnotes, &texts, true) == NO_ERROR) {
      // CPs are document-wide: with 50 characters in the main story and 12 in the notes, this
      // reads 50 to 61.
      notesPart.GetText(length, notesPart.StoryProgress(), &text);
      for (uint32_t cp = length; cp < length + notesPart.StoryProgress(); ++cp) {
        lettrino::CharInfoCacheItem info;
        notesPart.GetCharacterInfo(cp, &info);
        ReadDetails(&notesPart, cp);
      }
    }
    // The notes paragraphs read, whole or not, come before the text boxes.
    fib.lengths[lettrino::kDomainFootnote] = static_cast<int32_t>(notesPart.StoryProgress());
    // Taken once both lengths are entered and before the text boxes are scanned, so it marks where
    // their text begins.
    const uint32_t before = static_cast<uint32_t>(fib.GetTotalTextCount());
    if (mainPart.ParseTextboxes(&objects, &boxes) == NO_ERROR) mainPart.GetText(before, mainPart.StoryProgress(), &text);
    // The scan appends ranges in order whatever the input; edits over them stay in bounds.
    if (editable.CheckRanges() != NO_ERROR) abort();
    // Results are ignored, since a refusal is a valid answer. For a length of 60 these mark [15,
    // 30), type 2 characters at 20 and remove [12, 33). For a length of 0 the removal still asks
    // for [0, 3), which lies past the end of the main story.
    editable.CreateNonEditableRange(length / 4, length / 2);
    editable.AddText(length / 3, 2);
    editable.RemoveText(length / 5, length / 2 + 3);
  }
  // Reached also by parts whose Load failed or was never called, so UnLoad has to accept a part in
  // either state.
  mainPart.UnLoad(true);
  notesPart.UnLoad(true);
  styles.UnLoad(true);
  rels.UnLoad(true);
  fonts.UnLoad(true);
  return 0;
}
