// Saving a word-processing package. The base model hands the save a new file beside the target that
// already holds a copy of the document and replaces the target with it only once the save is
// complete, so every step here edits that copy, never the user's file: the parts the engine keeps in
// working files are added under temporary entry names, and once all are in, the old entries are
// deleted and the temporary ones renamed. Entries the engine never unpacked keep their bytes.
//
// An encrypted document's copy is a compound file: its package is saved in a working copy of the
// decrypted package, which is then encrypted into a working copy of the compound file, whose bytes
// become the new file's. After a save in place or under a new name the saved package replaces the
// decrypted copy; after a copy it is dropped. Every scratch file goes on every way out.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx/WordPackageNames.h"
#include "lettrino-engine/docx/WordPackageWriting.h"
#include "lettrino-engine/docx/WordPackageXml.h"
#include "lettrino-engine/model/FileBytesCopy.h"
#include "package/crypto/DXMLEncryption.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/workfile/PrivateFile.h"
#include "package/workfile/WorkingFile.h"
#include "package/xml/BrmStreamXMLCallback.h"
#include "platform/core/ZipErrors.h"

namespace lettrino {

namespace xml_word_save {

constexpr const char* kContentTypesEntry = "[Content_Types].xml";
// Buffer of the content-types copy out of the package.
constexpr unsigned kTypesBufferSize = 1024;
// Bytes copied between whole files at a time.
constexpr unsigned kFileCopyStep = 65536;

// The supporting parts a save declares when the content types lack them, in the order they are added.
struct DeclaredPart {
  DXmlWordModel::SupportingPart slot;
  const char* contentType;
};

const DeclaredPart kDeclaredParts[] = {
    {DXmlWordModel::kNumberingPart, "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"},
    {DXmlWordModel::kFontTablePart, "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"},
    {DXmlWordModel::kStylesPart, "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"},
};

// The zip layer's I/O failure stands for the file error its I/O context recorded: the first failed
// write when there is one (the writer's clean-up after it runs more operations).
BrmResult IoCause(BrmResult rc, const BrmZip::zlib_vfile_opaque_data_s& context) {
  if (rc != zipErrErrno) return rc;
  if (context.writeError != NO_ERROR) return context.writeError;
  if (context.lastError != NO_ERROR) return context.lastError;
  return rc;
}

// An archive that cannot be opened for editing: a write the opening needed failed, or it is no archive.
BrmResult EditOpenFailure(const BrmZip::zlib_vfile_opaque_data_s& context) {
  return context.writeError != NO_ERROR ? context.writeError : vfileErrFileNotFound;
}

// Writes the archive's directory; a failure gives up the handle without one. A write that failed on
// the way (the file's own close included) fails the close even when the writer saw none.
BrmResult CloseArchive(BrmZip::zipFile writer, const BrmZip::zlib_vfile_opaque_data_s& context) {
  const int closed = BrmZip::zipClose(writer, nullptr);
  if (closed == BrmZip::kZipOk) return context.writeError;
  BrmZip::zipDiscard(writer);
  return IoCause(TranslateMiniZipErrToCoreErr(closed), context);
}

// Copies the whole of source (opened read-only for the copy when closed) over target, which is cut to
// the copy's size.
BrmResult ReplaceContents(VFile* source, VFile* target) {
  bool open = false;
  BrmResult rc = source->IsOpen(&open);
  if (rc == NO_ERROR && !open) rc = source->Open(VFile::kReadOnly);
  if (rc == NO_ERROR) rc = target->SetFileSize(0);
  if (rc == NO_ERROR) rc = target->Seek(0u);
  if (rc == NO_ERROR) rc = CopyFileBytes(source, 0, target, kFileCopyStep);
  if (!open) source->Close();
  return rc;
}

// Deletes a scratch working file whatever the host's reuse of working files (they may hold plaintext).
void DropScratch(VFile* file) {
  file->Close();
  bool exists = false;
  if (file->Exists(&exists) == NO_ERROR && exists) file->Destroy();
}

}  // namespace xml_word_save

using namespace xml_word_save;

BrmResult DXmlWordModel::ModelSpecificSave(VFile* file, unsigned char, unsigned* check) {
  if (file == nullptr || extender == nullptr || workingId.empty()) return generalErrInvalidParameter;
  const BrmResult rc =
      (modelFlags & kFlagEncrypted) != 0 ? SaveEncryptedInto(file, check) : SavePackageInto(file, check);
  // A full disk is the one failure the caller keeps the document open for and tells the user about.
  return rc == vfileErrOutOfStorageSpace ? wdmErrLowStorageCannotSave : rc;
}

BrmResult DXmlWordModel::SavePackageInto(VFile* package, unsigned* check) {
  VFile typesFile;
  std::unique_ptr<VFileStream> types;
  BrmResult rc = PrepareContentTypes(package, &typesFile, &types);
  if (rc == NO_ERROR) rc = WriteSaveEntries(package, types.get(), check);
  types.reset();
  DropScratch(&typesFile);
  return rc;
}

// The package's content types copied into their scratch working file, with the supporting parts the
// model keeps declared in them.
BrmResult DXmlWordModel::PrepareContentTypes(VFile* package, VFile* file, std::unique_ptr<VFileStream>* stream) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTypesBufferSize]);
  stream->reset(new (std::nothrow) VFileStream());
  if (buffer == nullptr || *stream == nullptr) return wdmErrMemoryError;
  if (zip == nullptr) zip = OpenPackageZip(package, &zipContext);
  if (zip == nullptr) return wdmErrFileNotRecognized;
  BrmResult rc = CreateWorkingFile(extender, file, kContentTypesName, workingId.c_str());
  if (rc == NO_ERROR) rc = (*stream)->InitWritable(file, false);
  if (rc == NO_ERROR) rc = DecompressFile(stream->get(), kContentTypesEntry, buffer.get(), kTypesBufferSize);
  // The unzip handle holds the package open: it goes before the package is opened for writing.
  ClosePackage();
  if (rc == NO_ERROR) rc = DeclareSupportingParts(stream->get());
  return rc;
}

BrmResult DXmlWordModel::DeclareSupportingParts(IBrmStream* types) {
  BrmResult rc = types->Seek(0, IBrmStream::kFromStart);
  DXMLTokenizer tokenizer;
  if (rc == NO_ERROR) rc = XmlTokenizerResult(tokenizer.Initialize(&BrmStreamXMLCallback, types));
  bool declared[sizeof kDeclaredParts / sizeof kDeclaredParts[0]] = {};
  uint32_t typesEnd = 0;
  while (rc == NO_ERROR) {
    DXMLTokenizerItem item{};
    bool end = false;
    rc = NextXmlItem(&tokenizer, &item, &end);
    if (rc == NO_ERROR && end) rc = wdmErrFileNotRecognized;
    if (rc != NO_ERROR) break;
    if (IsXmlTag(item, xmlItemEndTag, "Types")) {
      typesEnd = item.startOffset;
      break;
    }
    std::string contentType;
    if (!IsXmlTag(item, xmlItemEmptyElementTag, "Override") || !FindAttribute(item, "ContentType", &contentType))
      continue;
    for (size_t i = 0; i < sizeof kDeclaredParts / sizeof kDeclaredParts[0]; ++i)
      declared[i] = declared[i] || contentType == kDeclaredParts[i].contentType;
  }
  if (rc == NO_ERROR) rc = types->Seek(typesEnd, IBrmStream::kFromStart);
  for (size_t i = 0; rc == NO_ERROR && i < sizeof kDeclaredParts / sizeof kDeclaredParts[0]; ++i) {
    const std::string& name = partNames[kDeclaredParts[i].slot];
    if (!declared[i] && !name.empty()) rc = AddOverrideToContentTypes(types, name, kDeclaredParts[i].contentType);
  }
  return rc;
}

void DXmlWordModel::GetSaveEntries(IBrmStream* types, SaveEntry entries[kSaveEntryCount]) {
  struct StoryEntries {
    SupportingPart part;
    IBrmStream* document;
    IBrmStream* relationships;
  };
  const StoryEntries stories[] = {
      {kMainDocumentPart, mainOpen ? &mainStream : nullptr, partStreams[kMainRelationships].get()},
      {kFootnotesPart, partStreams[kFootnotesDocument].get(), partStreams[kFootnotesRelationships].get()},
      {kEndnotesPart, partStreams[kEndnotesDocument].get(), partStreams[kEndnotesRelationships].get()},
      {kCommentsPart, partStreams[kCommentsDocument].get(), partStreams[kCommentsRelationships].get()},
  };
  unsigned index = 0;
  for (const StoryEntries& story : stories) {
    entries[index++] = SaveEntry{story.document, partNames[story.part]};
    entries[index++] = SaveEntry{story.relationships, GetRelationshipPartName(partNames[story.part])};
  }
  entries[index++] = SaveEntry{partStreams[kStylesDocument].get(), partNames[kStylesPart]};
  entries[index++] = SaveEntry{partStreams[kFontsDocument].get(), partNames[kFontTablePart]};
  entries[index++] = SaveEntry{partStreams[kNumbersDocument].get(), partNames[kNumberingPart]};
  entries[index] = SaveEntry{types, kContentTypesEntry};
  for (unsigned i = 0; i < kSaveEntryCount; ++i) {
    if (entries[i].name.empty()) entries[i].stream = nullptr;
  }
}

// Adds every present entry under its temporary name, then deletes each old entry and gives the new
// one its name.
BrmResult DXmlWordModel::WriteSaveEntries(VFile* package, IBrmStream* types, unsigned* check) {
  SaveEntry entries[kSaveEntryCount];
  GetSaveEntries(types, entries);
  std::string temps[kSaveEntryCount];
  BrmResult rc = NO_ERROR;
  for (unsigned i = 0; rc == NO_ERROR && i < kSaveEntryCount; ++i) {
    char* temp = nullptr;
    rc = GenerateTempName(entries[i].name.c_str(), &temp, i);
    if (rc == NO_ERROR) temps[i] = temp;
    std::free(temp);
  }
  if (rc != NO_ERROR) return rc;
  BrmZip::zlib_vfile_opaque_data_s context{};
  BrmZip::zipFile writer = OpenPackageZipForEdit(package, &context);
  if (writer == nullptr) return EditOpenFailure(context);
  for (unsigned i = 0; rc == NO_ERROR && i < kSaveEntryCount; ++i) {
    if (entries[i].stream != nullptr) rc = WriteStreamToZip(writer, entries[i].stream, temps[i].c_str());
  }
  if (rc != NO_ERROR) {
    rc = IoCause(rc, context);
    for (unsigned i = 0; rc == vfileErrOutOfStorageSpace && i < kSaveEntryCount; ++i) {
      if (entries[i].stream != nullptr) BrmZip::zipDeleteFileInZip(writer, temps[i].c_str());
    }
    CloseArchive(writer, context);
    return rc;
  }
  // The added entries are in the archive's directory before any old entry goes.
  rc = CloseArchive(writer, context);
  if (rc != NO_ERROR) return rc;
  writer = OpenPackageZipForEdit(package, &context);
  if (writer == nullptr) return EditOpenFailure(context);
  for (unsigned i = 0; rc == NO_ERROR && i < kSaveEntryCount; ++i) {
    if (entries[i].stream == nullptr) continue;
    rc = TranslateMiniZipErrToCoreErr(BrmZip::zipDeleteFileInZip(writer, entries[i].name.c_str()));
    if (rc == NO_ERROR)
      rc = TranslateMiniZipErrToCoreErr(
          BrmZip::zipRenameFileInZip(writer, temps[i].c_str(), entries[i].name.c_str()));
  }
  rc = IoCause(rc, context);
  if (rc == NO_ERROR && check != nullptr) *check = 1;
  const BrmResult closed = CloseArchive(writer, context);
  return rc != NO_ERROR ? rc : closed;
}

// The package is saved in a working copy of the decrypted package and encrypted into a working copy
// of the compound file (the target's bytes); the result then becomes the target's bytes, so that the
// target keeps being the one file the caller replaces the document with.
BrmResult DXmlWordModel::SaveEncryptedInto(VFile* target, unsigned* check) {
  if (encryption == nullptr || documentFile == nullptr) return generalErrNULLPointer;
  VFile* package = &savedPackage;
  VFile container, working;
  BrmResult rc = CreateWorkingFile(extender, package, kEncryptCopyName, workingId.c_str());
  if (rc == NO_ERROR) rc = package->Open(VFile::kReadWrite);
  if (rc == NO_ERROR) rc = ReplaceContents(&decrypted, package);
  package->Close();
  if (rc == NO_ERROR) rc = SavePackageInto(package, check);
  if (rc == NO_ERROR) rc = CreateWorkingFile(extender, &container, kEncryptedTempName, workingId.c_str());
  if (rc == NO_ERROR) rc = container.Open(VFile::kReadWrite);
  if (rc == NO_ERROR) rc = ReplaceContents(target, &container);
  container.Close();
  if (rc == NO_ERROR) rc = extender->InitWorkingFile(&working, (workingId + kDecryptedTempName).c_str());
  if (rc == NO_ERROR) rc = encryption->SetTargetFile(&container);
  if (rc == NO_ERROR) rc = encryption->EncryptXMLFile(package, &working, kDecryptStep);
  if (rc == NO_ERROR) rc = ReplaceContents(&container, target);
  // The encryption goes back to the document's own file whatever happened.
  const BrmResult back = encryption->SetTargetFile(documentFile);
  if (rc == NO_ERROR) rc = back;
  DropScratch(&container);
  DropScratch(&working);
  if (rc != NO_ERROR || savingCopy) DropScratch(package);
  return rc;
}

BrmResult DXmlWordModel::SaveChangesToFile(VFile* file) {
  const BrmResult rc = DWordModelBase::SaveChangesToFile(file);
  DropSaveScratch();
  return rc;
}

BrmResult DXmlWordModel::SaveFileAs(VFile* file, bool deleteOld) {
  const BrmResult rc = DWordModelBase::SaveFileAs(file, deleteOld);
  DropSaveScratch();
  return rc;
}

BrmResult DXmlWordModel::CopyFileAs(VFile* file) {
  savingCopy = true;
  const BrmResult rc = DWordModelBase::CopyFileAs(file);
  savingCopy = false;
  DropSaveScratch();
  return rc;
}

// The saved package is now the decrypted document: it takes the decrypted copy's place.
void DXmlWordModel::DocumentSaved() {
  bool exists = false;
  if (encryption == nullptr || savedPackage.Exists(&exists) != NO_ERROR || !exists) return;
  std::string from, to;
  decrypted.Close();
  savedPackage.Close();
  if (BoundPath(&savedPackage, &from) == NO_ERROR && BoundPath(&decrypted, &to) == NO_ERROR)
    std::rename(from.c_str(), to.c_str());
}

void DXmlWordModel::DropSaveScratch() {
  if (extender == nullptr || workingId.empty()) return;
  for (const char* name : {kContentTypesName, kDecryptedTempName, kEncryptCopyName, kEncryptedTempName}) {
    VFile file;
    if (extender->InitWorkingFile(&file, (workingId + name).c_str()) == NO_ERROR) DropScratch(&file);
  }
  savedPackage.Close();
}

}  // namespace lettrino
