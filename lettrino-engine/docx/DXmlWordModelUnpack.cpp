// The fresh open's unpacking: the main document part into its partially zipped working stream, the
// other edited parts into plain working files, and the supporting part names from the main part's
// relationships.
#include <memory>
#include <new>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx/WordPackageNames.h"
#include "lettrino-engine/docx/WordPackageXml.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/ZipErrors.h"

namespace lettrino {

namespace xml_word_unpack {

// A relationship's Type has to begin with exactly this text, trailing slash included; the rest of
// it is what kSupportingTypes lists.
constexpr const char* kRelationshipBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

struct SupportingType {
  // The whole remainder of the type after kRelationshipBase. It is compared for equality, so
  // "styles" does not match a longer remainder that merely begins with it.
  const char* type;
  DXmlWordModel::SupportingPart slot;
};

const SupportingType kSupportingTypes[] = {
    {"footnotes", DXmlWordModel::kFootnotesPart}, {"endnotes", DXmlWordModel::kEndnotesPart},
    {"comments", DXmlWordModel::kCommentsPart},   {"styles", DXmlWordModel::kStylesPart},
    {"fontTable", DXmlWordModel::kFontTablePart}, {"numbering", DXmlWordModel::kNumberingPart},
    {"theme", DXmlWordModel::kThemePart},         {"settings", DXmlWordModel::kSettingsPart},
};

// The story parts with their document and relationship working files.
struct StoryFiles {
  // Index into partNames, where the zip entry name is kept; the two fields below index partStreams
  // instead.
  DXmlWordModel::SupportingPart part;
  DXmlWordModel::WorkingPart document;
  DXmlWordModel::WorkingPart relationships;
};

const StoryFiles kStories[] = {
    {DXmlWordModel::kFootnotesPart, DXmlWordModel::kFootnotesDocument, DXmlWordModel::kFootnotesRelationships},
    {DXmlWordModel::kEndnotesPart, DXmlWordModel::kEndnotesDocument, DXmlWordModel::kEndnotesRelationships},
    {DXmlWordModel::kCommentsPart, DXmlWordModel::kCommentsDocument, DXmlWordModel::kCommentsRelationships},
};

}  // namespace xml_word_unpack

using namespace xml_word_unpack;

// The order of the steps carries data: the main part's relationships must be unpacked before
// GetSupportingPartNames can read them, and that call fills the partNames entries used by the
// steps after it. The main part's own name must already be set on entry. After the first failure
// rc turns the remaining steps into no-ops, and streams opened before it stay as they are.
BrmResult DXmlWordModel::DecompressFiles() {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kUnpackBufferSize]);
  if (buffer == nullptr) return wdmErrMemoryError;
  BrmResult rc = OpenMainStream();
  if (rc == NO_ERROR) rc = DecompressFile(&mainStream, partNames[kMainDocumentPart], buffer.get(), kUnpackBufferSize);
  const std::string relationships = GetRelationshipPartName(partNames[kMainDocumentPart]);
  if (rc == NO_ERROR) rc = InitWorkingFileStream(relationships, kMainRelationships, buffer.get(), kUnpackBufferSize);
  // A main part without a relationships entry is no error. Its stream may then be null, the walk
  // is skipped and the supporting names keep the values they had.
  if (rc == NO_ERROR && partStreams[kMainRelationships] != nullptr)
    rc = GetSupportingPartNames(partStreams[kMainRelationships].get(), GetRelationshipPartBasePath(relationships));
  for (const StoryFiles& story : kStories) {
    const std::string& name = partNames[story.part];
    if (rc == NO_ERROR) rc = InitWorkingFileStream(name, story.document, buffer.get(), kUnpackBufferSize);
    // An empty name means the document has no such story, so no relationship name is derived from
    // it. A relationships stream that already exists is kept rather than unpacked over.
    if (rc == NO_ERROR && !name.empty() && partStreams[story.relationships] == nullptr)
      rc = InitWorkingFileStream(GetRelationshipPartName(name), story.relationships, buffer.get(), kUnpackBufferSize);
  }
  if (rc == NO_ERROR) rc = InitWorkingFileStream(partNames[kStylesPart], kStylesDocument, buffer.get(), kUnpackBufferSize);
  if (rc == NO_ERROR) rc = InitWorkingFileStream(partNames[kFontTablePart], kFontsDocument, buffer.get(), kUnpackBufferSize);
  if (rc == NO_ERROR) rc = InitWorkingFileStream(partNames[kNumberingPart], kNumbersDocument, buffer.get(), kUnpackBufferSize);
  return rc;
}

// The zip file and both windows must exist before mainStream can be opened over them. mainOpen
// records whether the whole chain succeeded, so it is also set back to false when a step fails.
BrmResult DXmlWordModel::OpenMainStream() {
  const char* prefix = workingId.c_str();
  BrmResult rc = CreateWorkingFile(extender, &mainZip, kMainZipName, prefix);
  if (rc == NO_ERROR) rc = CreateWorkingFile(extender, &windowA, kMainWindowAName, prefix);
  if (rc == NO_ERROR) rc = CreateWorkingFile(extender, &windowB, kMainWindowBName, prefix);
  if (rc == NO_ERROR) rc = mainStream.Open(&mainZip, kMainStreamSize, &windowA, &windowB);
  mainOpen = rc == NO_ERROR;
  return rc;
}

// Copies one entry through the caller's buffer. The zip handle has a single current entry, so
// nothing else may open an entry on it until this one is closed. The target is written from its
// present position and is not rewound.
BrmResult DXmlWordModel::DecompressFile(IBrmStream* target, const std::string& entry, char* buffer, unsigned size) {
  int zrc = BrmZip::unzLocateFile(zip, entry.c_str(), 1);
  if (zrc == BrmZip::kZipOk) zrc = BrmZip::unzOpenCurrentFile(zip);
  if (zrc != BrmZip::kZipOk) return TranslateMiniZipErrToCoreErr(zrc);
  BrmResult rc = NO_ERROR;
  for (;;) {
    // The result is a byte count, 0 at the end of the entry or a negative zip error. With a
    // 40,000-byte entry and a 16,384-byte buffer the reads could give 16,384, 16,384, 7,232 and
    // then 0.
    const int read = BrmZip::unzReadCurrentFile(zip, buffer, size);
    if (read < 0) rc = TranslateMiniZipErrToCoreErr(read);
    if (read <= 0) break;
    unsigned written = 0;
    rc = target->Write(static_cast<unsigned>(read), buffer, &written);
    // A write that succeeds but takes fewer bytes than were read would leave a gap in the part, so
    // it ends the copy as lack of space.
    if (rc == NO_ERROR && written != static_cast<unsigned>(read)) rc = vfileErrOutOfStorageSpace;
    if (rc != NO_ERROR) break;
  }
  // Closing happens on failure too, since the handle must be free for the next entry. In minizip a
  // checksum mismatch shows up only here, after the data is read, so the answer counts unless an
  // earlier error is already held.
  const int closed = BrmZip::unzCloseCurrentFile(zip);
  if (rc == NO_ERROR) rc = TranslateMiniZipErrToCoreErr(closed);
  return rc;
}

// An empty name or an entry absent from the archive returns NO_ERROR without creating a file,
// which is how optional parts are passed over. Callers that need to know must look at
// partStreams[part].
BrmResult DXmlWordModel::InitWorkingFileStream(const std::string& entry, WorkingPart part, char* buffer,
                                               unsigned size) {
  bool exists = false;
  BrmResult rc = entry.empty() ? NO_ERROR : DoesFileExistInArchive(entry, &exists);
  if (rc != NO_ERROR || !exists) return rc;
  rc = CreateNewPartFile(kWorkingPartNames[part], nullptr, part);
  if (rc == NO_ERROR) rc = DecompressFile(partStreams[part].get(), entry, buffer, size);
  // Drops the stream of a part that was only partly unpacked, so that a filled slot is not
  // mistaken for a complete part.
  if (rc != NO_ERROR) partStreams[part].reset();
  return rc;
}

// Absence is an answer here and not a failure: the end-of-list error becomes NO_ERROR with *exists
// false. Other zip errors are returned, also with *exists false.
BrmResult DXmlWordModel::DoesFileExistInArchive(const std::string& entry, bool* exists) {
  const BrmResult rc = TranslateMiniZipErrToCoreErr(BrmZip::unzLocateFile(zip, entry.c_str(), 1));
  *exists = rc == NO_ERROR;
  return rc == zipErrEndOfListOfFile ? NO_ERROR : rc;
}

// The visitor never stops the walk, so when two relationships have the same supporting type the
// later resolvable one wins. A target that does not resolve leaves its slot unchanged.
BrmResult DXmlWordModel::GetSupportingPartNames(IBrmStream* relationships, const std::string& base) {
  const std::string prefix = kRelationshipBase;
  return WalkStreamTags(relationships, [&](const DXMLTokenizerItem& item) {
    std::string type, target, mode, name;
    if (LocalName(item) != "Relationship" || !FindAttribute(item, "Type", &type) ||
        !FindAttribute(item, "Target", &target))
      return true;
    // An external target lies outside the package, so it must not be turned into an entry name.
    if (FindAttribute(item, "TargetMode", &mode) && mode == "External") return true;
    // This also rejects types shorter than the prefix, which keeps the offset used in the
    // comparison below within the string.
    if (type.compare(0, prefix.size(), prefix) != 0) return true;
    for (const SupportingType& kind : kSupportingTypes) {
      if (type.compare(prefix.size(), std::string::npos, kind.type) != 0) continue;
      // With base "word/", the target "styles.xml" is stored as "word/styles.xml".
      if (ResolvePartName(base, target, &name)) partNames[kind.slot] = name;
    }
    return true;
  });
}

}  // namespace lettrino
