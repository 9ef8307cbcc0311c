// What applying and editing grpprls asks of the document they belong to: the "Data" stream that
// holds paragraph grpprls too long for a property page, and the ranges that style, list and font
// indexes must stay in.
#pragma once

#include "platform/core/ResultCodes.h"

class IBrmShiftStream;
class VString;

namespace lettrino {

class ISprmInfoProvider {
 public:
  // Creates the document's data stream when it has none and returns it (null on failure). The
  // document's stream object may return its own type here.
  virtual IBrmShiftStream* CreateDataStream() = 0;
  // The data stream, or null when the document has none.
  virtual IBrmShiftStream* GetDataStream() = 0;
  // The highest valid list override index.
  virtual unsigned GetMaxILfo() = 0;
  // The number of styles in the style sheet.
  virtual unsigned GetMaxStyleIndex() = 0;
  // The font-table index of a font name; 0 when found.
  virtual BrmResult FindFont(VString* name, unsigned int* index) = 0;
  virtual unsigned GetIstdFromStyleIndex(unsigned int index) = 0;

 protected:
  ~ISprmInfoProvider() = default;
};

}  // namespace lettrino
