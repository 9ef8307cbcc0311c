// A presentation's file copied byte for byte to another path, as save-as and copy write it while the
// document has no edits of its own: the bytes go into a new file beside the target, which then takes
// the target's place in one rename (a failure leaves the target as it was).
#pragma once

#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

// The bytes of the file the document names (opened read-only by a VFile of its own, so that an
// open document file is left as it is) written to the target's path.
BrmResult CopyDocumentBytes(const VFile* document, VFile* target);
// The copy, after which the document names the target; deleteOld removes the file it named unless the
// copy took its place (the same path, links followed).
BrmResult SaveDocumentBytesAs(VFile* document, VFile* target, bool deleteOld);

}  // namespace lanternarium
