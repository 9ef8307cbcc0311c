// The three stream copies of an open binary document: "WordDocument", the table stream and "Data",
// each a DStream over the working file named by the document id followed by "WdDoc.brm",
// "Table.brm" and "Data.brm". They are made fresh from the compound file (decrypted when the
// document is protected), or reopened as a suspension left them, and closed with the document.
#pragma once

#include "platform/core/ResultCodes.h"

struct DHandleStruct;
class IPlatformExtender;

namespace lettrino {

class DDocEncryption;
class DStream;

// The copy buffer: its first choice, and the size tried when that cannot be had.
constexpr unsigned kDocCopyBuffer = 60000;
constexpr unsigned kDocCopyBufferSmall = 30000;

struct DocStreamCopies {
  DStream* main = nullptr;
  DStream* table = nullptr;
  DStream* data = nullptr;  // absent when the document has no "Data" stream
};

// Creates the copies (new private working files) and fills them from the compound file: the table
// copy from "1Table" when tableStream is 1, else "0Table"; the data copy only when hasData. The
// encryption (null for a plain document) decrypts them. The first error ends it; copies made so far
// stay in copies for CloseDocStreams.
BrmResult FlattenDocStreams(IPlatformExtender* extender, const char* idText, DHandleStruct* storage,
                            unsigned char tableStream, bool hasData, const DDocEncryption* encryption,
                            DocStreamCopies* copies);

// Reopens the copies a suspension left, read-write. A missing data copy is no error: it stays absent.
BrmResult UnsuspendDocStreams(IPlatformExtender* extender, const char* idText, DocStreamCopies* copies);

// An empty working copy for the "Data" stream of a document that has none yet (a row definition too
// long for a property page goes there); nothing when the copy exists.
BrmResult CreateDataStreamCopy(IPlatformExtender* extender, const char* idText, DocStreamCopies* copies);

// Reopens, read-write, the data copy an earlier session of the document left (it is only ever appended
// to, so the stored stream's bytes stay its first ones); vfileErrFileNotFound when there is none.
BrmResult ReopenDataStreamCopy(IPlatformExtender* extender, const char* idText, DocStreamCopies* copies);

// Closes the copies (removing their files when remove is set) and releases them; every copy is
// closed even after a failure, whose first error is returned.
BrmResult CloseDocStreams(IPlatformExtender* extender, DocStreamCopies* copies, bool remove);

}  // namespace lettrino
