// The working files of a binary word document: the catalogue of their names, each the document id
// (in decimal) followed by a fixed suffix; the document id that keeps them apart from every other
// document's; whether a suspended document's files can be resumed; and the saved-state header read
// and written directly, before any store object is loaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "package/workfile/WorkingFile.h"
#include "package/workfile/WorkingFileId.h"
#include "platform/core/ResultCodes.h"

class IPlatformExtender;

namespace lettrino {

// The decimal id and its terminator.
constexpr size_t kDocIdTextSize = kWorkingFileIdTextSize;
// Working-file names stay below 64 bytes with their terminator.
constexpr size_t kDocWorkingNameSize = kWorkingFileNameLimit;
constexpr uint32_t kDocLargestId = kLargestWorkingFileId;

// Every working file a binary document can have, in the order they are purged: the three stream
// copies, the saved state, the change log, the piece table's change file, then the change files of
// the other store objects and of the selections.
constexpr unsigned kDocWorkingFileCount = 51;
extern const char* const kDocWorkingFileSuffixes[kDocWorkingFileCount];

// The files without which a suspended document cannot be resumed.
constexpr unsigned kDocRequiredFileCount = 4;
extern const char* const kDocRequiredFileSuffixes[kDocRequiredFileCount];

// id followed by suffix into out (size bytes). A name that does not fit below kDocWorkingNameSize
// (or size) gives generalErrBufferTooSmall.
BrmResult GenerateTempFileName(const char* idText, const char* suffix, char* out, size_t size);

// The id as decimal text; 0 and ids above kDocLargestId give generalErrInvalidParameter.
BrmResult DocIdText(uint32_t id, char idText[kDocIdTextSize]);
// Whether the id names no working files: empty, or "0".
bool DocIdEmpty(const char* idText);

// A new document id: 1 when the platform reuses working files, otherwise a drawn id whose main stream
// copy ("WdDoc.brm") this call creates exclusively, reserving the id (its text in idText).
BrmResult GenerateUniqueID(IPlatformExtender* extender, char idText[kDocIdTextSize]);

// Whether the files required to resume the document exist, testing them in catalogue order and
// stopping at the first missing one; an empty saved state counts as missing.
BrmResult AreRequiredTempFilesPresent(IPlatformExtender* extender, const char* idText, bool* present);

// The saved-state header of the document's "SavedState.brm": a 32-bit format version (0 or 1, else
// wdmErrWorkingFileIsTooNew), the 16-bit saved-state value, and the change number the logs resume
// at. changeNumber may be null. A missing file gives VFile's error; a short one vfileErrEOF.
BrmResult GetSavedStateDirect(IPlatformExtender* extender, const char* idText, uint16_t* value,
                              uint32_t* changeNumber);
// Writes only the saved-state value into an existing file of a known version.
BrmResult SetSavedStateDirect(IPlatformExtender* extender, const char* idText, uint16_t value);

}  // namespace lettrino
