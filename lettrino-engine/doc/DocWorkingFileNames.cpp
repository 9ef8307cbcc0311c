/*
 * Names a document's working files and uses those names to test for them and to read or patch the
 * saved state without loading it. GenerateTempFileName joins id and suffix, and BindWorkingFile
 * passes the result to the platform extender, which ties a VFile to it. OpenSavedState builds on
 * that and checks the header for both GetSavedStateDirect and SetSavedStateDirect. It leaves the
 * file open, even when the check fails, so its callers do the closing.
 */
#include "lettrino-engine/doc/DocWorkingFileNames.h"

#include <cstring>

#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/workfile/DecimalText.h"
#include "package/workfile/WorkingFileId.h"
#include "platform/core/VFile.h"

namespace lettrino {

// Keep kDocWorkingFileCount in step: with too few names the last entries would be null pointers,
// with too many the array does not compile.
const char* const kDocWorkingFileSuffixes[kDocWorkingFileCount] = {
    "WdDoc.brm",       "Table.brm",        "Data.brm",          "SavedState.brm",     "GChange.brm",
    "PTChange.brm",    "SelChange.brm",    "fldMom.brm",        "fldHdr.brm",         "fldAtn.brm",
    "fldFtn.brm",      "fldEdn.brm",       "fldTxbx.brm",       "fldHdrTxbx.brm",     "spaMom.brm",
    "spaHdr.brm",      "txbxTxt.brm",      "hdrtxbxTxt.brm",    "fndRef.brm",         "endRef.brm",
    "andRef.brm",      "bkf.brm",          "atnbkf.brm",        "sed.brm",            "spl.brm",
    "gram.brm",        "asumy.brm",        "txbxBkd.brm",       "txbxHdrBkd.brm",     "bkl.brm",
    "atnbkl.brm",      "hdd.brm",          "fndTxt.brm",        "andTxt.brm",         "endTxt.brm",
    "sttbfbkmk.brm",   "sttbfAtnbkmk.brm", "lvc.brm",           "chpx.brm",           "papx.brm",
    "lvcx.brm",        "recovery.brm",     "RSelChange.brm",    "customLvl.brm",      "plcfLfo.brm",
    "plcfLst.brm",     "sttbfffn.brm",     "sttbfListNames.brm", "authors.brm",       "trackInsert.brm",
    "trackDelete.brm",
};

const char* const kDocRequiredFileSuffixes[kDocRequiredFileCount] = {"WdDoc.brm", "SavedState.brm",
                                                                     "GChange.brm", "PTChange.brm"};

namespace doc_working_file_names {

// Four bytes of version at 0, two of saved-state value at 4 and four of change number at 6,
// little-endian.
constexpr unsigned kSavedStateHeaderSize = 10;
constexpr uint32_t kNewestSavedStateVersion = 1;

// Binds file to the document's working file of that suffix.
BrmResult BindWorkingFile(IPlatformExtender* extender, const char* idText, const char* suffix, VFile* file) {
  char name[kDocWorkingNameSize];
  // A name that is too long ends here, before the extender is asked for anything.
  BrmResult rc = GenerateTempFileName(idText, suffix, name, sizeof name);
  return rc != NO_ERROR ? rc : extender->InitWorkingFile(file, name);
}

uint32_t ReadLe32(const uint8_t* p) {
  // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would run into
  // the sign bit. 01 00 00 80 gives 0x80000001.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Opens the saved state, reads its header and checks its version; the file is left open.
BrmResult OpenSavedState(IPlatformExtender* extender, const char* idText, VFile::OpenMode mode, VFile* file,
                         uint8_t header[kSavedStateHeaderSize], unsigned* got) {
  BrmResult rc = BindWorkingFile(extender, idText, "SavedState.brm", file);
  if (rc == NO_ERROR) rc = file->Open(mode);
  if (rc != NO_ERROR) return rc;
  *got = 0;
  rc = file->Read(kSavedStateHeaderSize, header, got);
  // Six bytes cover the version and the value, so a file that lacks only the change number is
  // accepted; got tells the caller how much there was.
  if (rc == vfileErrEOF && *got >= 6) rc = NO_ERROR;
  if (rc == NO_ERROR && *got < 6) rc = vfileErrEOF;
  // Looked at only once enough bytes are known to have been read.
  if (rc == NO_ERROR && ReadLe32(header) > kNewestSavedStateVersion) rc = wdmErrWorkingFileIsTooNew;
  return rc;
}

}  // namespace doc_working_file_names

using namespace doc_working_file_names;

BrmResult GenerateTempFileName(const char* idText, const char* suffix, char* out, size_t size) {
  if (idText == nullptr || suffix == nullptr || out == nullptr) return generalErrInvalidParameter;
  size_t idLength = std::strlen(idText);
  size_t suffixLength = std::strlen(suffix);
  // The lengths leave out the terminator, hence >=: "12" and "WdDoc.brm" make 11 characters, which
  // need a size of 12. On failure out is left untouched.
  if (idLength + suffixLength >= kDocWorkingNameSize || idLength + suffixLength >= size) {
    return generalErrBufferTooSmall;
  }
  std::memcpy(out, idText, idLength);
  // The extra byte brings the suffix's terminator along.
  std::memcpy(out + idLength, suffix, suffixLength + 1);
  return NO_ERROR;
}

BrmResult DocIdText(uint32_t id, char idText[kDocIdTextSize]) {
  // 0 is refused because DocIdEmpty takes "0" to mean no document.
  if (idText == nullptr || id == 0 || id > kDocLargestId) return generalErrInvalidParameter;
  return ConvertDecimalToString(idText, kDocIdTextSize, id);
}

bool DocIdEmpty(const char* idText) {
  return idText == nullptr || idText[0] == 0 || std::strcmp(idText, "0") == 0;
}

BrmResult GenerateUniqueID(IPlatformExtender* extender, char idText[kDocIdTextSize]) {
  if (extender == nullptr || idText == nullptr) return generalErrInvalidParameter;
  // On such a platform each document gets the id "1", and this call creates no file to reserve it.
  if (extender->DoReuseWorkingFiles()) return DocIdText(1, idText);
  return DrawWorkingFileId(extender, "WdDoc.brm", idText);
}

BrmResult AreRequiredTempFilesPresent(IPlatformExtender* extender, const char* idText, bool* present) {
  if (present == nullptr) return generalErrInvalidParameter;
  *present = false;
  if (extender == nullptr || idText == nullptr) return generalErrInvalidParameter;
  for (const char* suffix : kDocRequiredFileSuffixes) {
    VFile file;
    BrmResult rc = BindWorkingFile(extender, idText, suffix, &file);
    bool found = false;
    if (rc == NO_ERROR) {
      // The saved state gets a stricter test than mere existence, picked by its exact suffix, so
      // the spelling here must match the list.
      rc = std::strcmp(suffix, "SavedState.brm") == 0 ? extender->WorkingFileInUse(&file, &found)
                                                       : file.Exists(&found);
    }
    // A missing file returns NO_ERROR with present false; callers must look at both.
    if (rc != NO_ERROR || !found) return rc;
  }
  *present = true;
  return NO_ERROR;
}

BrmResult GetSavedStateDirect(IPlatformExtender* extender, const char* idText, uint16_t* value,
                              uint32_t* changeNumber) {
  if (extender == nullptr || idText == nullptr || value == nullptr) return generalErrInvalidParameter;
  VFile file;
  uint8_t header[kSavedStateHeaderSize] = {};
  unsigned got = 0;
  BrmResult rc = OpenSavedState(extender, idText, VFile::kReadOnly, &file, header, &got);
  // The change number is demanded only when asked for: a file of 8 bytes gives its value to a
  // caller that passes null and vfileErrEOF to one that does not.
  if (rc == NO_ERROR && changeNumber != nullptr && got < kSavedStateHeaderSize) rc = vfileErrEOF;
  if (rc == NO_ERROR) {
    *value = static_cast<uint16_t>(header[4] | header[5] << 8);
    if (changeNumber != nullptr) *changeNumber = ReadLe32(header + 6);
  }
  // Reached after a failed open or check as well; nothing was written, so the close result is not
  // passed on.
  file.Close();
  return rc;
}

BrmResult SetSavedStateDirect(IPlatformExtender* extender, const char* idText, uint16_t value) {
  if (extender == nullptr || idText == nullptr) return generalErrInvalidParameter;
  VFile file;
  uint8_t header[kSavedStateHeaderSize] = {};
  unsigned got = 0;
  // Checking the header first keeps a file of a newer version from being changed.
  BrmResult rc = OpenSavedState(extender, idText, VFile::kReadWrite, &file, header, &got);
  // Low byte first, as GetSavedStateDirect puts it together: 0x1234 is stored as 34 12.
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  unsigned written = 0;
  // Reading the header moved the position past the value, so it has to be set back; version and
  // change number stay as they are.
  if (rc == NO_ERROR) rc = file.Seek(4);
  if (rc == NO_ERROR) rc = file.Write(sizeof bytes, bytes, &written);
  BrmResult closed = file.Close();
  // A failed close is reported only when the steps before it succeeded.
  return rc != NO_ERROR ? rc : closed;
}

}  // namespace lettrino
