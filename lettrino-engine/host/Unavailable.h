// Tells the user that a command the engine does not offer is unavailable.
#pragma once

#include "platform/core/ResultCodes.h"

class IPlatformExtender;

namespace lettrino {

// Shows "Unavailable" / "This functionality is currently not available" through the extender's
// resource manager, when there is one. Always 0.
BrmResult Unavailable(IPlatformExtender* extender);

}  // namespace lettrino
