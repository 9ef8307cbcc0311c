// The document model of a presentation package (.pptx, .pptm, .ppsx), plain or encrypted: it binds a
// working copy of the package (the caller's file, or the decrypted working file of an encrypted one),
// reads it through one zip reader with a name index, and keeps every part it touches with its
// working-file manager. All working files of a document are named by its unique id, drawn from the
// shared working-file id draw, and lie in the extender's private working folder.
//
// This is the opening road: recognition, the package binding, the password, the saved state, and the
// presentation part, its relationships and the content types checked out into working files. The parts'
// own objects and the journal join it as they are built.
#pragma once

#include <cstdint>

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

class DXmlPowerPointFile final {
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

  DXmlPowerPointFile() = default;
  DXmlPowerPointFile(const DXmlPowerPointFile&) = delete;
  DXmlPowerPointFile& operator=(const DXmlPowerPointFile&) = delete;

  void AddRef() { refCount.Add(); }
  void Release();

  // The format of a file (kPptxFormatPackage, kPptxFormatEncrypted); see RecognizePowerPoint2007File.
  static BrmResult RecognizePowerPoint2007File(VFile* file, uint32_t* format);

  // Opens the package for editing. A failing checksum, storage, protection or unique-id step ends the
  // open with its code; an encrypted package needs its password (ssdmErrPasswordProtected without it or
  // with a wrong one). A failed open leaves nothing in the working folder and the model closed: another
  // model (or this one) may try again. secondText is not used.
  BrmResult OpenFile(VFile* file, IPlatformModelExtender* extender, VString* password, VString* secondText);
  // Gives every part back and deletes every working file of the document; the working-file manager's
  // close result.
  BrmResult CloseFile();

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
  ~DXmlPowerPointFile();

  BrmResult OpenFileInternal(VFile* file, VString* password);
  BrmResult CheckProtection(VFile* file, uint32_t* flags);
  bool CheckPassword(VString* password);
  BrmResult ReactToProtection(VString* password);
  BrmResult BindPackage(VFile* file, VString* password);
  BrmResult OpenXmlFile();
  BrmResult DecompressPresentationFiles();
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
};

}  // namespace lanternarium
