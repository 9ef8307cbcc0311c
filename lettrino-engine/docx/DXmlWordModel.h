// The word engine's model of Office Open XML word-processing packages (.docx and the macro-enabled
// .docm alike): recognition of a package, its open (decrypting a password-protected package into a
// working copy first) and, on a fresh open, the unpacking of the parts the engine edits into working
// files. The package is never unpacked whole: the main document part goes into a partially zipped
// working stream, its relationships, the three note-like stories with their relationships, and the
// styles, font-table and numbering parts into plain working files; every other part stays in the
// package. Every working file name is the working-file id (decimal text) followed by its own name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "package/zip/DPZFile.h"
#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "platform/core/ResultCodes.h"

class DXMLEncryption;
class IPlatformExtender;
class VString;

namespace lettrino {

class DStream;

class DXmlWordModel {
 public:
  // The supporting parts, in the order the model keeps their names.
  enum SupportingPart : unsigned {
    kMainDocumentPart, kFootnotesPart, kEndnotesPart, kCommentsPart, kStylesPart, kFontTablePart,
    kNumberingPart, kThemePart, kSettingsPart, kSupportingPartCount
  };
  // The parts unpacked into plain working files.
  enum WorkingPart : unsigned {
    kMainRelationships, kFootnotesDocument, kFootnotesRelationships, kEndnotesDocument, kEndnotesRelationships,
    kCommentsDocument, kCommentsRelationships, kStylesDocument, kFontsDocument, kNumbersDocument, kWorkingPartCount
  };
  // Model flag: the package is encrypted.
  static constexpr uint32_t kFlagEncrypted = 1;
  // The one buffer every copy out of the package goes through.
  static constexpr unsigned kUnpackBufferSize = 60000;
  // The main part's working stream makes parts of at most half this size.
  static constexpr uint32_t kMainStreamSize = 200000;
  // Bytes decrypted at a time.
  static constexpr unsigned kDecryptStep = 20480;
  static constexpr const char* kMainZipName = "XMLMainDocPart.zip";
  static constexpr const char* kDecryptedName = "DecryptedWordFile.brm";
  static constexpr const char* kTableStreamName = "XMLTableStream.brm";
  static const char* const kWorkingPartNames[kWorkingPartCount];

  // The extender is lent and must outlive the model.
  explicit DXmlWordModel(IPlatformExtender* extender);
  // Closes the package and every working stream; a decrypted working copy is deleted.
  ~DXmlWordModel();
  DXmlWordModel(const DXmlWordModel&) = delete;
  DXmlWordModel& operator=(const DXmlWordModel&) = delete;

  // 0 when the file is a word-processing package; wdmErrFileNotRecognized when it is not (also for a
  // null file or one that is no zip), else the error met. The file is left closed.
  static BrmResult RecognizeWordXMLFile(VFile* file);

  // Sets kFlagEncrypted in flags (cleared first) when the file is an encrypted package.
  BrmResult CheckProtection(VFile* file, uint32_t* flags);
  // True only when the package is encrypted and the password opens it.
  bool CheckPassword(VString* password);

  // Opens the document (decrypting it when it is encrypted: a missing or wrong password gives
  // wdmErrPasswordProtected and writes nothing) and recognises it, keeping the package open.
  BrmResult OpenModelSpecificFile(VFile* file, uint32_t* flags, VString* password);
  // The fresh open: unpacks the parts into working files and creates the table stream.
  BrmResult OpenWorkingFiles();
  // Closes the working streams and the package; the working files stay.
  void CloseWorkingFiles();

  // The supporting part's entry name, "" when the package has none.
  const std::string& GetSupportingPartName(SupportingPart part) const { return partNames[part]; }
  // The main document part's working stream (open after OpenWorkingFiles).
  DPZFile* GetMainDocumentStream() { return mainOpen ? &mainStream : nullptr; }
  // A part's working stream, null when the package lacks the part.
  VFileStream* GetPartStream(WorkingPart part) { return partStreams[part].get(); }
  // The table stream over "XMLTableStream.brm" (open after OpenWorkingFiles).
  DStream* GetTableStream() { return tableStream; }
  const char* GetWorkingFileId() const { return workingId.c_str(); }
  // Uses this id instead of drawing one (a resumed document keeps its id).
  void SetWorkingFileId(const char* id) { workingId = id != nullptr ? id : ""; }

 private:
  BrmResult GenerateUniqueID();
  BrmResult OpenEncryptedFile(VFile* file, VString* password);
  BrmResult OpenPackage();
  void ClosePackage();
  void RemovePlaintext();
  BrmResult DecompressFiles();
  BrmResult OpenMainStream();
  BrmResult DecompressFile(IBrmStream* target, const std::string& entry, char* buffer, unsigned size);
  BrmResult InitWorkingFileStream(const std::string& entry, WorkingPart part, char* buffer, unsigned size);
  BrmResult DoesFileExistInArchive(const std::string& entry, bool* exists);
  BrmResult GetSupportingPartNames(IBrmStream* relationships, const std::string& base);
  BrmResult CreateTableStream();

  IPlatformExtender* extender;
  VFile* document = nullptr;  // the caller's file, or the decrypted copy
  VFile decrypted;
  std::unique_ptr<DXMLEncryption> encryption;
  BrmZip::zlib_vfile_opaque_data_s zipContext{};
  BrmZip::unzFile zip = nullptr;
  std::string workingId;
  std::string partNames[kSupportingPartCount];
  VFile mainZip, windowA, windowB;
  DPZFile mainStream;
  bool mainOpen = false;
  VFile partFiles[kWorkingPartCount];
  std::unique_ptr<VFileStream> partStreams[kWorkingPartCount];
  DStream* tableStream = nullptr;  // reference-counted
};

}  // namespace lettrino
