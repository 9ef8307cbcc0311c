// The load of a word package's data objects over its working files and the table stream: the file
// information, the messaging objects, the 33 data objects in their fixed order (with the parts a
// package may lack made from fixed texts), the core properties, and their unload.
#include <cstring>
#include <new>

#include "lettrino-engine/docx-parts/DXmlEditablePlex.h"
#include "lettrino-engine/docx-parts/DXmlFib.h"
#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/docx-parts/DXmlRelationshipPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/docx-story/DXmlMainDocPart.h"
#include "lettrino-engine/docx-story/DXmlRefDocPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx/WordPackageNames.h"
#include "lettrino-engine/docx/WordPackageXml.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DDeleteQueue.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "lettrino-engine/store/strings/DSttbfRMark.h"
#include "package/docprops/DocProps.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "package/workfile/WorkingFile.h"
#include "package/xmlpart/DXmlByteCache.h"
#include "platform/core/ZipErrors.h"

namespace lettrino {

namespace xml_word_load {

// Brings a word package into memory as a fixed array of data objects, each reachable both through
// its slot and through a typed member pointer. CreateFib has to run before InitMessagingObjects,
// which refuses to work without the file information, and LoadFileObjects needs the extender set.
// LoadFileObjects creates the objects, fills the two parameter blocks the loads share, then loads
// word state, stories, theme, supporting parts and plexes in that order. The XML parts take their
// input from one partStream field that is pointed at a new stream before each load.
// UnloadFileObjects ends the cycle by clearing slots and pointers, so that a later load starts
// from nulls.
constexpr const char* kEmptyRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>";
constexpr const char* kEmptyFonts =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"></w:fonts>";
// Only document defaults, no w:style element. Sizes are in half-points, so 22 is 11 pt; the space
// after a paragraph is in twentieths of a point, so 200 is 10 pt; with lineRule auto the line
// value counts 240ths of a line, so 276 is 1.15 lines.
constexpr const char* kDefaultStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults>"
    "<w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:eastAsiaTheme=\"minorEastAsia\" "
    "w:hAnsiTheme=\"minorHAnsi\" w:cstheme=\"minorBidi\" /><w:sz w:val=\"22\" /><w:szCs w:val=\"22\" />"
    "<w:lang w:val=\"en-US\" w:eastAsia=\"en-US\" w:bidi=\"ar-SA\" /></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
    "<w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\" /></w:pPr></w:pPrDefault></w:docDefaults>"
    "</w:styles>";
// Without any w:num the document has no lists until CreateListDefinition adds the first one.
constexpr const char* kEmptyNumbering =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"></w:numbering>";
// Ends with a slash because the short type name is appended directly: "styles" completes it to the
// full relationship type of the styles part.
constexpr const char* kRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A supporting part the load makes when the package lacks it.
struct FallbackPart {
  // Two different indexes: slot selects the package name in partNames, while file selects the
  // working file, its name and its stream in partFiles, kWorkingPartNames and partStreams.
  DXmlWordModel::SupportingPart slot;
  DXmlWordModel::WorkingPart file;
  const char* fileName;  // in the main part's folder
  const char* type;      // after kRelationshipTypes
  // The whole content of the new part, ended by 0, as CreateNewPartFile measures it with strlen.
  const char* text;
};

const FallbackPart kFontsFallback = {DXmlWordModel::kFontTablePart, DXmlWordModel::kFontsDocument, "fontTable.xml",
                                     "fontTable", kEmptyFonts};
const FallbackPart kStylesFallback = {DXmlWordModel::kStylesPart, DXmlWordModel::kStylesDocument, "styles.xml",
                                      "styles", kDefaultStyles};
const FallbackPart kNumberingFallback = {DXmlWordModel::kNumberingPart, DXmlWordModel::kNumbersDocument,
                                         "numbering.xml", "numbering", kEmptyNumbering};

// Kinds of the field plexes, in FieldStory order.
constexpr uint32_t kFieldKinds[DXmlWordModel::kFieldStoryCount] = {114, 115, 116, 117, 118};
// The comment references' own kind.
constexpr uint32_t kKindCommentReferences = 104;
// The bookmarks' starts, ends and names: kinds of the table stream, which keeps no others.
constexpr DBkmkMgr::Kinds kBookmarkKinds = {110, 111, 113};
// The comment ranges' starts, ends and table, likewise.
constexpr DAndRef::RangeKinds kCommentRangeKinds = {106, 107, 112};

// Stores the new object in its slot as a DDataObject and returns the same object with its own
// type, so the slot and the member pointer cannot differ. When memory runs out both become null;
// CreateObjects finds that by looking at the slots.
template <typename T>
T* Make(DDataObject** slot) {
  T* made = new (std::nothrow) T();
  *slot = made;
  return made;
}

}  // namespace xml_word_load

using namespace xml_word_load;

// A messenger that exists is kept and initialized again. It is given the slot array before
// CreateObjects has filled it, so the slots may still be null at this point.
BrmResult DXmlWordModel::InitModelSpecificData() {
  if (messenger == nullptr) messenger = new (std::nothrow) DDataMessenger();
  if (messenger == nullptr) return wdmErrMemoryError;
  return messenger->Init(objects, kObjectCount);
}

// The model keeps ownership and the caller only borrows the pointer: the next call deletes the
// object, and pointers handed out before are then stale. When Load fails, *out is left as it was,
// although the member already holds the new object.
BrmResult DXmlWordModel::CreateFib(IFib** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  if (tableStream == nullptr) return generalErrNotInitialized;
  delete fib;
  fib = new (std::nothrow) DXmlFib();
  if (fib == nullptr) return wdmErrMemoryError;
  const BrmResult rc = fib->Load(tableStream);
  if (rc == NO_ERROR) *out = fib;
  return rc;
}

// Needs the file information, so CreateFib comes first. The delete queue is made once and reused
// by later calls.
BrmResult DXmlWordModel::InitMessagingObjects() {
  DListenerManager* manager = extender != nullptr ? extender->GetListenerManager() : nullptr;
  if (manager == nullptr || fib == nullptr) return generalErrNotInitialized;
  if (deleteQueue == nullptr) deleteQueue = new (std::nothrow) DDeleteQueue();
  if (deleteQueue == nullptr) return wdmErrMemoryError;
  return modelListeners.Register(manager, fib, deleteQueue, messenger, {});
}

void DXmlWordModel::UnregisterListeners() {
  modelListeners.Unregister(extender != nullptr ? extender->GetListenerManager() : nullptr);
}

// The objects in their slots' order.
BrmResult DXmlWordModel::CreateObjects() {
  // Slots are overwritten without a look at what they held, so the objects of an earlier load must
  // have been unloaded before.
  mainPart = Make<DXmlMainDocPart>(&objects[kSlotMainPart]);
  footnotesPart = Make<DXmlRefDocPart>(&objects[kSlotFootnotesPart]);
  endnotesPart = Make<DXmlRefDocPart>(&objects[kSlotEndnotesPart]);
  commentsPart = Make<DXmlRefDocPart>(&objects[kSlotCommentsPart]);
  // Index 0 is the main text, 1 the footnotes, 2 the endnotes and 3 the comments. LoadStoryParts
  // and LoadSupportingParts rely on the same order.
  for (unsigned i = 0; i < 4; ++i) relationshipParts[i] = Make<DXmlRelationshipPart>(&objects[kSlotFirstRelationships + i]);
  textboxAnchors = Make<DFndRef>(&objects[kSlotTextboxAnchors]);
  footnoteReferences = Make<DFndRef>(&objects[kSlotFootnoteReferences]);
  endnoteReferences = Make<DFndRef>(&objects[kSlotEndnoteReferences]);
  commentReferences = Make<DAndRef>(&objects[kSlotCommentReferences]);
  textboxTexts = Make<DRangePlex>(&objects[kSlotTextboxTexts]);
  footnoteTexts = Make<DRangePlex>(&objects[kSlotFootnoteTexts]);
  endnoteTexts = Make<DRangePlex>(&objects[kSlotEndnoteTexts]);
  commentTexts = Make<DRangePlex>(&objects[kSlotCommentTexts]);
  fontsPart = Make<DXmlFontsPart>(&objects[kSlotFonts]);
  stylesPart = Make<DXmlStylesPart>(&objects[kSlotStyles]);
  numbersPart = Make<DXmlNumbersPart>(&objects[kSlotNumbering]);
  for (unsigned i = 0; i < kFieldStoryCount; ++i) fields[i] = Make<DFld>(&objects[kSlotFirstFields + i]);
  paragraphCache = Make<DLvc>(&objects[kSlotParagraphCache]);
  bookmarks = Make<DBkmkMgr>(&objects[kSlotBookmarks]);
  byteCache = Make<DXmlByteCache>(&objects[kSlotByteCache]);
  sections = Make<DRangePlex>(&objects[kSlotSections]);
  authors = Make<DSttbfRMark>(&objects[kSlotAuthors]);
  trackInsertions = Make<DTrackInsertPlex>(&objects[kSlotTrackInsertions]);
  trackDeletions = Make<DTrackDeletePlex>(&objects[kSlotTrackDeletions]);
  wordState = Make<DWordState>(&objects[kSlotWordState]);
  editableRanges = Make<DXmlEditablePlex>(&objects[kSlotEditableRanges]);
  // One check covers all the allocations above, and also catches a slot that was added to the
  // enumeration but is not filled here. The objects made before a failure stay in their slots for
  // the unload.
  for (unsigned slot = 0; slot < kObjectCount; ++slot)
    if (objects[slot] == nullptr) return wdmErrMemoryError;
  // Field queries start on the main text's plex.
  currentField = fields[kFieldsMain];
  return NO_ERROR;
}

// Each step runs only if those before it succeeded, and the first error is returned. The core
// properties are the exception: they are read in any case, and their outcome does not change the
// result.
BrmResult DXmlWordModel::LoadFileObjects(unsigned resumeChange, bool newFiles) {
  BrmResult rc = CreateObjects();
  if (rc == NO_ERROR) {
    // Both blocks are reset first so that no value of an earlier load survives. They are members,
    // and xmlParams keeps the address of loadParams.
    loadParams = DataLoadParams();
    loadParams.fileInformation = fib;
    loadParams.listenerManager = extender->GetListenerManager();
    loadParams.domainManager = GetDomainManager();
    loadParams.genericChange = GetChangeLog();
    loadParams.extender = extender;
    loadParams.tableStream = tableStream;
    loadParams.workingFilePrefix = documentId;
    loadParams.changeNumber = resumeChange;
    loadParams.dataChangeMessage = GetDataChangeMessage();
    loadParams.create = newFiles;
    loadParams.locale = GetLTNLocale();
    xmlParams = XmlDataLoadParams();
    xmlParams.dataLoadParams = &loadParams;
    // The story parts get these objects while they are created but not yet loaded; their own Load
    // follows in LoadPlexes.
    xmlParams.lvc = paragraphCache;
    xmlParams.partData1 = textboxAnchors;
    xmlParams.partData2 = textboxTexts;
  }
  // The main relationships must exist even if the package has none, because LoadSupportingParts
  // adds the relationships of the parts it makes to them. The other stories may lack theirs;
  // LoadDocAndRelParts then skips that load.
  if (rc == NO_ERROR && partStreams[kMainRelationships] == nullptr)
    rc = CreateNewPartFile(kWorkingPartNames[kMainRelationships], kEmptyRelationships, kMainRelationships);
  if (rc == NO_ERROR) rc = wordState->Load(&loadParams, GetSelectionManager(), nullptr);
  // Only a state of none is replaced; any other state found by the load is kept.
  if (rc == NO_ERROR && wordState->GetState() == DWordState::kStateNone)
    rc = wordState->SetState(DWordState::kStateLoadedEmpty);
  // The theme's major and minor font names. ParseThemePart fills them, and the fonts part takes
  // them when it loads, so the theme has to be parsed before the supporting parts.
  std::string major, minor;
  if (rc == NO_ERROR) rc = LoadStoryParts(&xmlParams);
  if (rc == NO_ERROR) rc = ParseSettingsPart(&noteSettings);
  if (rc == NO_ERROR) rc = ParseThemePart(&major, &minor);
  if (rc == NO_ERROR) rc = LoadSupportingParts(&xmlParams, major, minor);
  // Not guarded by rc: a failure in here is kept in documentPropertiesStatus, and a failure before
  // it does not prevent the reading.
  ParseDocPropsPart();
  xmlParams.partStream = nullptr;
  if (rc == NO_ERROR) rc = LoadPlexes();
  return rc;
}

// One number from 0 to 3 ties a story together: it is the story kind, the index of its
// relationship part and the offset from kRelationshipsMain. The endnotes, for example, use 2,
// relationshipParts[2] and kRelationshipsMain + 2. The main text is the only one whose stream
// comes from GetMainDocumentStream instead of partStreams.
BrmResult DXmlWordModel::LoadStoryParts(XmlDataLoadParams* params) {
  BrmResult rc = LoadDocAndRelParts(params, partNames[kMainDocumentPart], GetMainDocumentStream(),
                                    partStreams[kMainRelationships].get(), mainPart, 0, relationshipParts[0],
                                    kRelationshipsMain);
  if (rc == NO_ERROR)
    rc = LoadDocAndRelParts(params, partNames[kFootnotesPart], partStreams[kFootnotesDocument].get(),
                            partStreams[kFootnotesRelationships].get(), footnotesPart, 1, relationshipParts[1],
                            kRelationshipsMain + 1);
  if (rc == NO_ERROR)
    rc = LoadDocAndRelParts(params, partNames[kEndnotesPart], partStreams[kEndnotesDocument].get(),
                            partStreams[kEndnotesRelationships].get(), endnotesPart, 2, relationshipParts[2],
                            kRelationshipsMain + 2);
  if (rc == NO_ERROR)
    rc = LoadDocAndRelParts(params, partNames[kCommentsPart], partStreams[kCommentsDocument].get(),
                            partStreams[kCommentsRelationships].get(), commentsPart, 3, relationshipParts[3],
                            kRelationshipsMain + 3);
  return rc;
}

// Loads the relationships first and the story after them, both through params->partStream. A null
// document does not stop the call: the part's Load still runs, with a null stream. An error in the
// relationships skips the story.
BrmResult DXmlWordModel::LoadDocAndRelParts(XmlDataLoadParams* params, const std::string& partName,
                                            IBrmShiftStream* document, IBrmShiftStream* relationships,
                                            DXmlDomainPart* part, unsigned storyKind,
                                            DXmlRelationshipPart* relationshipPart, unsigned relationshipKind) {
  if (params == nullptr || part == nullptr || relationshipPart == nullptr) return generalErrInvalidParameter;
  BrmResult rc = NO_ERROR;
  if (relationships != nullptr && !partName.empty()) {
    params->partStream = relationships;
    // Relationship targets are relative to the folder of the part that owns them, so that folder
    // is passed along as the base.
    const std::string base = GetRelationshipPartBasePath(GetRelationshipPartName(partName));
    rc = relationshipPart->Load(params, base.c_str(), relationshipKind);
  }
  params->partStream = document;
  // All four stories share one byte cache; the story kind tells them apart.
  if (rc == NO_ERROR) rc = part->Load(params, storyKind, byteCache, GetDomainManager());
  // Cleared on failure too, so that the next load cannot pick up this part's stream.
  params->partStream = nullptr;
  return rc;
}

// Styles, fonts and numbering: each made from its fixed text (with its relationship added) when the
// package lacks it, then loaded; the story parts resolve their formats through them.
BrmResult DXmlWordModel::LoadSupportingParts(XmlDataLoadParams* params, const std::string& major,
                                             const std::string& minor) {
  BrmResult rc = NO_ERROR;
  for (const FallbackPart* fallback : {&kFontsFallback, &kStylesFallback, &kNumberingFallback}) {
    // A stream means that the package brought the part, and it is used unchanged.
    if (partStreams[fallback->file] != nullptr) continue;
    // The file name is appended directly to the base path. With a main part word/document.xml the
    // new styles part is named word/styles.xml.
    partNames[fallback->slot] =
        GetRelationshipPartBasePath(GetRelationshipPartName(partNames[kMainDocumentPart])) + fallback->fileName;
    rc = CreateNewPartFile(kWorkingPartNames[fallback->file], fallback->text, fallback->file);
    // The target is the bare file name, relative to the main part's folder, not the full name kept
    // in partNames.
    if (rc == NO_ERROR)
      rc = relationshipParts[0]->AddRelationship((std::string(kRelationshipTypes) + fallback->type).c_str(),
                                                 fallback->fileName);
    if (rc != NO_ERROR) return rc;
  }
  // The order follows the dependencies: styles take the fonts part, and numbering takes both
  // styles and fonts. The loop above has filled any stream that was missing.
  params->partStream = partStreams[kFontsDocument].get();
  // A font name the theme did not give is passed as null, not as an empty string.
  rc = fontsPart->Load(params, major.empty() ? nullptr : major.c_str(), minor.empty() ? nullptr : minor.c_str());
  params->partStream = partStreams[kStylesDocument].get();
  if (rc == NO_ERROR) rc = stylesPart->Load(params, fontsPart);
  params->partStream = partStreams[kNumbersDocument].get();
  if (rc == NO_ERROR) rc = numbersPart->Load(params, stylesPart, fontsPart);
  params->partStream = nullptr;
  if (rc != NO_ERROR) return rc;
  // Same order as relationshipParts, so that index i pairs a story with its own relationships.
  DXmlDomainPart* const parts[] = {mainPart, footnotesPart, endnotesPart, commentsPart};
  for (unsigned i = 0; i < 4; ++i) {
    // The stories were loaded earlier, without these sources; they are connected only once fonts,
    // styles and numbering have all loaded.
    parts[i]->SetFormatSources(stylesPart, numbersPart);
    // Symbols name fonts of the font table; hyperlinks and pictures targets of the part's relationships.
    parts[i]->SetPackageSources(fontsPart, relationshipParts[i]);
  }
  return NO_ERROR;
}

// Each object reads its own kind of data through the shared parameters, and the first error ends
// the chain. The links between references and texts are set only after everything has loaded.
BrmResult DXmlWordModel::LoadPlexes() {
  DataLoadParams* params = &loadParams;
  BrmResult rc = paragraphCache->Load(params, kKindParagraphCache);
  if (rc == NO_ERROR) rc = byteCache->Load(params, kKindByteCache);
  if (rc == NO_ERROR) rc = bookmarks->Load(params, nullptr, kBookmarkKinds);
  if (rc == NO_ERROR) rc = footnoteTexts->Load(params, kKindFootnoteTexts);
  if (rc == NO_ERROR) rc = footnoteReferences->Load(params, kKindFootnoteReferences);
  if (rc == NO_ERROR) rc = endnoteTexts->Load(params, kKindEndnoteTexts);
  if (rc == NO_ERROR) rc = endnoteReferences->Load(params, kKindEndnoteReferences);
  if (rc == NO_ERROR) rc = commentTexts->Load(params, kKindCommentTexts);
  // Comments need four kinds: 104 for the references themselves, and 106, 107 and 112 for the
  // ranges they cover.
  if (rc == NO_ERROR) rc = commentReferences->Load(params, kKindCommentReferences, kCommentRangeKinds);
  if (rc == NO_ERROR) rc = textboxTexts->Load(params, kKindTextboxTexts);
  if (rc == NO_ERROR) rc = textboxAnchors->Load(params, kKindTextboxAnchors);
  if (rc == NO_ERROR) rc = editableRanges->Load(params, kKindEditableRanges);
  // The field plex of story i has kind 114 + i, so the order of kFieldKinds must match the field
  // slots. The condition on rc stops at the first plex that fails.
  for (unsigned i = 0; i < kFieldStoryCount && rc == NO_ERROR; ++i) rc = fields[i]->Load(params, kFieldKinds[i]);
  if (rc == NO_ERROR) rc = sections->Load(params, kKindSections);
  if (rc == NO_ERROR) rc = authors->Load(params, kKindAuthors);
  if (rc == NO_ERROR) rc = trackInsertions->Load(params, kKindTrackInsertions);
  if (rc == NO_ERROR) rc = trackDeletions->Load(params, kKindTrackDeletions);
  if (rc != NO_ERROR) return rc;
  // Ties each reference plex to the plex of its texts, where entry i of one belongs to entry i of
  // the other.
  footnoteReferences->SetTextPlex(footnoteTexts);
  endnoteReferences->SetTextPlex(endnoteTexts);
  commentReferences->SetTextPlex(commentTexts);
  textboxAnchors->SetTextPlex(textboxTexts);
  // Only endnotes and text boxes are given their story here; the footnote references, of the same
  // class, keep the one they already have.
  endnoteReferences->SetTextStory(kDomainEndnote);
  textboxAnchors->SetTextStory(kDomainTextbox);
  return NO_ERROR;
}

// Creates the working file of a part, writes the text and publishes the stream in partStreams as
// the last step. On any failure the stream is freed and the entry stays as it was, so a null entry
// still means that the part is absent.
BrmResult DXmlWordModel::CreateNewPartFile(const char* name, const char* text, WorkingPart part) {
  if (name == nullptr || part >= kWorkingPartCount) return generalErrInvalidParameter;
  std::unique_ptr<VFileStream> stream(new (std::nothrow) VFileStream());
  if (stream == nullptr) return wdmErrMemoryError;
  // The stream is opened on this array element, not on a local, so the file outlasts the call
  // together with the stream.
  VFile* file = &partFiles[part];
  BrmResult rc = CreateWorkingFile(extender, file, name, workingId.c_str());
  if (rc == NO_ERROR) rc = stream->InitWritable(file, false);
  // A null or empty text is allowed and gives an empty file.
  const unsigned length = text != nullptr ? static_cast<unsigned>(std::strlen(text)) : 0;
  unsigned written = 0;
  if (rc == NO_ERROR && length > 0) rc = stream->Write(length, text, &written);
  // A write can succeed and still store fewer bytes than asked; that counts as a full storage.
  if (rc == NO_ERROR && written != length) rc = vfileErrOutOfStorageSpace;
  if (rc == NO_ERROR) partStreams[part] = std::move(stream);
  return rc;
}

// The core properties, from the fixed part name; whatever happens is kept, never returned.
void DXmlWordModel::ParseDocPropsPart() {
  // Emptied first, so that a package without core properties does not show those of an earlier
  // one.
  clear_doc_prop(&documentProperties);
  // The status that remains when there is no zip to read from.
  documentPropertiesStatus = generalErrNotInitialized;
  if (zip == nullptr) return;
  // The last argument makes the name comparison case-sensitive.
  int zrc = BrmZip::unzLocateFile(zip, "docProps/core.xml", 1);
  if (zrc == BrmZip::kZipOk) zrc = BrmZip::unzOpenCurrentFile(zip);
  if (zrc != BrmZip::kZipOk) {
    // A package without this part ends here: the properties stay empty and only the status tells
    // why.
    documentPropertiesStatus = TranslateMiniZipErrToCoreErr(zrc);
    return;
  }
  DXMLTokenizer tokenizer;
  // The tokenizer draws its bytes from the zip's current file through the callback, so the entry
  // must stay open until parsing has ended.
  const unsigned started = tokenizer.Initialize(&ZipXMLCallback, zip);
  documentPropertiesStatus = started != xmlTokenizerOK ? XmlTokenizerResult(started)
                                                       : static_cast<BrmResult>(doc_prop_xml(tokenizer, &documentProperties));
  // Closed whether or not parsing succeeded, as a zip handle has just one current file at a time.
  BrmZip::unzCloseCurrentFile(zip);
}

// The base class goes first because ClearObjectPointers wipes the slots it works on. The pointers
// are cleared even if the base class fails, and its result is still returned.
BrmResult DXmlWordModel::UnloadFileObjects(bool remove) {
  const BrmResult rc = DWordModelBase::UnloadFileObjects(remove);
  ClearObjectPointers();
  return rc;
}

// Forgets the objects without deleting them. Each pointer that CreateObjects sets has to be reset
// here as well: methods such as GetListManager and GetFullLevelData test for null to report that
// nothing is loaded. The file information, the messenger and the delete queue are not slot objects
// and keep their values.
void DXmlWordModel::ClearObjectPointers() {
  for (DDataObject*& object : objects) object = nullptr;
  mainPart = nullptr;
  footnotesPart = endnotesPart = commentsPart = nullptr;
  for (DXmlRelationshipPart*& part : relationshipParts) part = nullptr;
  textboxAnchors = footnoteReferences = endnoteReferences = nullptr;
  commentReferences = nullptr;
  textboxTexts = footnoteTexts = endnoteTexts = commentTexts = nullptr;
  fontsPart = nullptr;
  stylesPart = nullptr;
  numbersPart = nullptr;
  for (DFld*& plex : fields) plex = nullptr;
  currentField = nullptr;
  paragraphCache = nullptr;
  bookmarks = nullptr;
  editableRanges = nullptr;
  byteCache = nullptr;
  sections = nullptr;
  authors = nullptr;
  trackInsertions = nullptr;
  trackDeletions = nullptr;
  wordState = nullptr;
}

}  // namespace lettrino
