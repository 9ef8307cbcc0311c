// The bytes of one entry of a package read in place: a read-only window of the package file over the
// entry's data, inflated on the fly when the entry is deflated. Nothing is unpacked: the picture of
// a document is read from the package file itself, whichever engine reads it.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class IBrmStream;
class IPlatformModelExtender;
class VFile;

namespace BrmZip {

// A read-only stream over the bytes [start, end) of a file that stops its readers at end (a bare file
// window reads on past it): the window the extender makes, bounded. Released by the caller with
// ReleaseStream. generalErrInvalidParameter for a range that ends before it starts.
BrmResult OpenFileWindow(VFile* file, unsigned start, unsigned end, IPlatformModelExtender* extender,
                         IBrmStream** stream);

// Opens a second unzip handle over the package file, finds the entry and hands out a stream of its
// bytes (released by the caller with ReleaseStream): the file window itself for a stored entry, a
// raw-deflate stream over it for a deflated one. *stream stays null, with NO_ERROR, when there is
// no such picture to read: no zip, no entry of that name, another compression method, an encrypted
// entry, or data that does not lie wholly inside the file. A stored entry whose compressed and
// uncompressed sizes differ is damaged: zipErrBadZipFile. The stream ends with the entry's data
// (an inflater fed from it never reads the next entry's bytes: deflated data cut short by a damaged
// size gives the inflater's result code). *dataOffset (may be null) receives the file offset of the
// entry's data. The second handle is closed whatever the outcome.
BrmResult OpenPackageEntryWindow(VFile* package, const char* entryName, IPlatformModelExtender* extender,
                                 IBrmStream** stream, uint32_t* dataOffset);

}  // namespace BrmZip
