// The check that a saved binary word document opens again: a fresh model opens the written file before
// it replaces anything, so that a save that wrote an unreadable file fails and leaves the original.
#pragma once

#include "platform/core/ResultCodes.h"

class IPlatformExtender;
class VFile;

namespace lettrino {

// Opens the file written at copy's path with a model of its own and closes it again; the result of the
// open. The open shows nothing (no messages, no questions) and tells no listener of the document's.
BrmResult CheckSavedCopyOpens(VFile* copy, IPlatformExtender* extender);

}  // namespace lettrino
