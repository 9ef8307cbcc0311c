// The document model of a presentation package (.pptx, .pptm, .ppsx), plain or encrypted: it binds a
// working copy of the package (the caller's file, or the decrypted working file of an encrypted one),
// reads it through one zip reader with a name index, and keeps every part it touches with its
// working-file manager. All working files of a document are named by its unique id, drawn from the
// shared working-file id draw, and lie in the extender's private working folder.
//
// It answers the model interface's read queries from the presentation part (slide count and ids, the
// slide-show range and timings, the slide size) and the core properties; the operations that need the
// slides themselves, editing or saving answer ssdmErrNotImplemented (save-as and copy write the
// document's own bytes).
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/DLNTRModelBase.h"
#include "lanternarium-engine/pptx/files/DXmlStream.h"
#include "lanternarium-engine/pptx/files/DXmlTempFileManager.h"
#include "package/workfile/WorkingFileId.h"
#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"
#include "platform/core/RefCount.h"

class DXMLEncryption;
namespace lanternarium {
class DPowerPointState;
}
class IPlatformModelExtender;
class VFile;
class VString;

namespace lanternarium {

class DXmlContentTypesPart;
class DXmlDocPropsPart;
class DXmlPresentationPart;
class DXmlRelationshipPart;
class DXmlViewPropsPart;
struct DataLoadParams;
struct XmlDataLoadParams;

// The presentation properties: the slide-show range as written (one-based, kNone when absent) and flags.
struct XmlPresProps {
  uint32_t firstSlide = 0x7FFE7FFE;
  uint32_t lastSlide = 0x7FFE7FFE;
  uint32_t flags = 1;  // kUseTimings
};

class DXmlPowerPointFile final : public DLNTRModelBase {
 public:
  // Protection flags: the package is encrypted.
  static constexpr uint32_t kProtectionEncrypted = 1;
  // Working-file names after the unique id.
  static constexpr char kDecryptedName[] = "DecryptedFile.brm";
  static constexpr char kContentTypesName[] = "[Content_Types].xml";
  // Decryption runs in steps of this many bytes.
  static constexpr unsigned kDecryptStep = 20480;
  // Below this many free bytes the open warns of low storage.
  static constexpr uint32_t kLowStorageBytes = 25000;
  // Results of the active file storage.
  static constexpr BrmResult kStorageNotOpen = 0x07372C23;
  static constexpr BrmResult kStorageNotOpened = 0x07372C24;

  // Presentation-property flags: the slide show advances by itself; a slide range was given.
  static constexpr uint32_t kUseTimings = 1;
  static constexpr uint32_t kSlideRangeGiven = 2;
  static constexpr uint32_t kNone = 0x7FFE7FFE;
  static constexpr char kCorePropertiesName[] = "docProps/core.xml";
  // GetTempFiles mode of a part read, not edited: its stream read in place.
  static constexpr uint32_t kReadInPlace = 0;

  DXmlPowerPointFile() = default;
  DXmlPowerPointFile(const DXmlPowerPointFile&) = delete;
  DXmlPowerPointFile& operator=(const DXmlPowerPointFile&) = delete;

  void AddRef() override { refCount.Add(); }
  void Release() override;

  // The format of a file (kPptxFormatPackage, kPptxFormatEncrypted); see RecognizePowerPoint2007File.
  static BrmResult RecognizePowerPoint2007File(VFile* file, uint32_t* format);

  // Opens the package for editing. A failing checksum, storage, protection or unique-id step ends the
  // open with its code; an encrypted package needs its password (ssdmErrPasswordProtected without it or
  // with a wrong one). A failed open leaves nothing in the working folder and the model closed: another
  // model (or this one) may try again. secondText is not used.
  BrmResult OpenFile(VFile* file, IPlatformModelExtender* extender, VString* password, VString* secondText);
  BrmResult OpenFile(VFile* file, IPlatformExtender* extender, VString* password, VString* secondText) override;
  // Gives every part back and deletes every working file of the document; the working-file manager's
  // close result.
  BrmResult CloseFile() override;

  // The model interface (PptxModelSlots.cpp).
  BrmResult SetSelection(const PptSelection* selection) override;
  BrmResult GetSelection(PptSelection* selection) override;
  BrmResult GetSlideCount(uint16_t* count, bool displayable) override;
  BrmResult GetSlideID(uint16_t index, uint32_t* id, bool displayable) override;
  BrmResult GetSlide(uint32_t id, ISlide** slide) override;
  BrmResult GetSlideTitle(uint32_t id, VString* title) override;
  BrmResult GetSlideTiming(uint32_t id, uint32_t* milliseconds) override;
  BrmResult GetSlideshowRange(uint16_t* first, uint16_t* last) override;
  bool IsAutoRunEnabled() override;
  BrmResult GetFontInfo(uint32_t index, uint16_t* characterSet, uint16_t* pitch, uint16_t* family, uint16_t* name,
                        uint32_t bytes) override;
  BrmResult GetPictureInfo(uint32_t index, uint16_t* type, IBrmStream** stream) override;
  BrmResult GetVisibleWordBounds(uint16_t slide, uint16_t block, uint32_t offset, bool trailing, uint32_t* start,
                                 uint32_t* end) override;
  BrmResult FlattenPlaceholderText(DList<CharacterBlock*>* blocks) override;
  BrmResult FlattenNoteText(DList<CharacterBlock*>* blocks) override;
  BrmResult SuspendFile(DPresViewState* viewState) override;
  BrmResult UnsuspendFile(VFile* file, VString* password, IPlatformExtender* extender, DataRecoveryPrefType preference,
                          const FileSignature* signature, DPresViewState* viewState, bool* notResumed,
                          bool* tempFilesMissing, bool* recovered, bool* viewStateRestored) override;
  BrmResult CloseSuspendedFile(IPlatformExtender* extender, const FileSignature& signature, bool keep) override;
  BrmResult GetFileSignature(FileSignature* signature) override;
  BrmResult Repoint(const VFile* file) override;
  BrmResult SaveFile() override;
  // The document's own bytes (encrypted as it is) written beside the target and renamed over it.
  BrmResult SaveFileAs(VFile* file, bool deleteOld) override;
  BrmResult CopyFileAs(VFile* file) override;
  BrmResult CreateSingleSlideFile(uint16_t index, const uint16_t* path) override;
  BrmResult GetFileEdited(bool* edited) override;
  BrmResult GetOptionalDataActions(uint32_t mask, uint32_t* actions) override;
  BrmResult SetText(const uint16_t* text, uint32_t length, uint32_t kind) override;
  BrmResult InsertSlide() override;
  BrmResult InsertSlideAtIndex(int32_t index) override;
  BrmResult DuplicateSlide() override;
  BrmResult DeleteSlide() override;
  BrmResult SetSlideOrder(const uint32_t* slideIds) override;
  BrmResult Promote() override;
  BrmResult Demote() override;
  BrmResult Cut(VFile* clipboard) override;
  BrmResult Copy(VFile* clipboard) override;
  BrmResult Paste(VFile* clipboard) override;
  BrmResult Replace(VString* text) override;
  BrmResult ReplaceAll(IFindEngine* engine, VString* find, VString* replacement, uint16_t* count) override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult CheckCanEditInSelection(bool* can, bool forDelete) override;
  BrmResult GetSlideOutline(int32_t slide, SlideOutlineData** items, int32_t* count) override;
  BrmResult ReleaseSlideOutline(SlideOutlineData** items) override;
  BrmResult GetDocProperties(doc_props_t* properties) override;
  BrmResult ReleaseMemory() override;
  BrmResult GetNoteCharacterCount(uint32_t* count) override;
  BrmResult GetOutlineCharacterCount(uint32_t* count) override;

  // The slide size in master units (1/576 inch); null outs are skipped.
  BrmResult GetDefaultSlideDimensions(uint32_t* width, uint32_t* height) const;
  DXmlPresentationPart* GetPresentationPart() const { return presentationPart; }
  DXmlRelationshipPart* GetPresentationRelationships() const { return presentationRels; }
  const XmlPresProps& GetPresentationProperties() const { return presentationProperties; }
  DXmlViewPropsPart* GetViewProperties() const { return viewProps; }

  // The load contexts of a part: no journal while none is kept, so the open's parts track nothing.
  void InitializeDataLoadParams(DataLoadParams* data, XmlDataLoadParams* xml, DXmlStream* stream,
                                const char* partName);
  // The relationship part of the part, loaded into *out (which keeps it on failure too).
  BrmResult LoadRelationshipPart(XmlDataLoadParams* params, const char* partName, DXmlRelationshipPart** out);

  // The part's stream and, when it has one and relationshipStream is given, its relationship part's,
  // checked out with the mode (DXmlTempFileManager::kEditableCopy for working copies). A part the package
  // lacks gives ssdmErrFileNotRecognized, a missing relationship part ssdmErrXmlRelationshipNotFound when
  // required.
  BrmResult GetTempFiles(const char* partName, bool relationshipsRequired, uint32_t mode, DXmlStream** partStream,
                         DXmlStream** relationshipStream);
  // Gives both streams back (either may point to null) and clears the pointers.
  void ReleaseTempFiles(DXmlStream** partStream, DXmlStream** relationshipStream);

  // The package's reader: opened over the package file with its name index, the part streams re-bound.
  BrmResult OpenActiveFileStorage();
  BrmResult CloseActiveFileStorage();
  // The file's size; an unopened file is opened for it and closed again.
  static BrmResult GenerateChecksum(VFile* file, uint32_t* checksum);
  // Warns (message 1 of the resource manager) when fewer than kLowStorageBytes are free; a failure to
  // learn the free space is returned.
  BrmResult PerformLowStorageCheck();
  // Draws the document's unique id: no working file of a drawn id may exist (a crashed document's
  // journal or cache file included); the saved-state file reserves it.
  BrmResult GenerateUniqueID();
  // Whether a working file of the id exists (saved state, journal or cache file).
  BrmResult UniqueIdUsed(const char* id, bool* used);

  IPlatformModelExtender* GetPlatformModelExtender() const { return extender; }
  const char* GetUniqueId() const { return uniqueId; }
  uint32_t GetChecksum() const { return checksum; }
  uint32_t GetProtectionFlags() const { return protection; }
  const char* GetPresentationPartName() const { return presentationPartName; }
  DXmlTempFileManager* GetWorkingFiles() const { return workingFiles; }
  VFile* GetPackageFile() const { return packageFile; }
  DPowerPointState* GetSavedState() const { return savedState; }

  // Test seam: where the unique-id draw takes its numbers (the system's random source by default).
  void SetIdDraw(RandomDraw draw) { idDraw = draw; }

 private:
  ~DXmlPowerPointFile() override;

  BrmResult OpenFileInternal(VFile* file, VString* password);
  BrmResult CheckProtection(VFile* file, uint32_t* flags);
  bool CheckPassword(VString* password);
  BrmResult ReactToProtection(VString* password);
  BrmResult BindPackage(VFile* file, VString* password);
  BrmResult OpenXmlFile();
  BrmResult DecompressPresentationFiles();
  BrmResult PreparePresentation();
  BrmResult ParsePresentationProperties(const char* partName, XmlPresProps* props);
  // The view properties and their relationships; a part without relationships is not loaded.
  BrmResult PrepareViewProperties(const char* partName);
  BrmResult GetDocPropsPart(const char* partName, DXmlDocPropsPart** out);
  // Everything an open made, undone: streams, manager, reader, decrypted copy, id.
  BrmResult Teardown();

  BrmResult CreateSavedState();

  RefCount refCount;
  IPlatformModelExtender* extender = nullptr;
  VFile* packageFile = nullptr;
  BrmZip::unzFile zip = nullptr;
  BrmZip::zlib_vfile_opaque_data_s zipBinding{};
  BrmZip::zlib_filefunc_def_s zipTable{};
  char* presentationPartName = nullptr;
  DXmlStream* presentationStream = nullptr;
  DXmlStream* presentationRelationships = nullptr;
  DXmlStream* contentTypesStream = nullptr;
  char uniqueId[kWorkingFileIdTextSize] = {};
  uint32_t checksum = 0;
  DXmlTempFileManager* workingFiles = nullptr;
  DXMLEncryption* encryption = nullptr;
  uint32_t protection = 0;
  DPowerPointState* savedState = nullptr;
  RandomDraw idDraw = DrawSystemRandom;
  DXmlRelationshipPart* presentationRels = nullptr;
  DXmlPresentationPart* presentationPart = nullptr;
  DXmlContentTypesPart* contentTypes = nullptr;
  DXmlDocPropsPart* docProps = nullptr;
  DXmlStream* viewPropsStream = nullptr;
  DXmlStream* viewPropsRelationships = nullptr;
  DXmlRelationshipPart* viewPropsRels = nullptr;
  DXmlViewPropsPart* viewProps = nullptr;
  XmlPresProps presentationProperties;
  VFile* document = nullptr;  // the caller's file, as it was given
  PptSelection selection{};
};

}  // namespace lanternarium
