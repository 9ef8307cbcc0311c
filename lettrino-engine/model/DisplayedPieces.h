// The displayed characters of a story range, read in pieces: what copies and text exports write.
#pragma once

#include <functional>
#include <string>

#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/IDataProvider.h"

namespace lettrino {

// Walks the displayed characters of a story range in pieces of at most pieceLimit UTF-16 units, each
// handed to take with its story position; hidden ranges (field codes, hidden text) are left out.
// take's first error ends the walk and is the result.
BrmResult ForEachDisplayedPiece(IDataProvider* data, DomainType story, DSelection range, unsigned pieceLimit,
                                const std::function<BrmResult(unsigned, std::u16string*)>& take);

}  // namespace lettrino
