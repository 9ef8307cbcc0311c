// The link between a plain-text file and the word model: the model's main text written back as
// plain text in one of the text formats, with the line ending asked for.
#pragma once

#include <string>

#include "lettrino-engine/interface/LtnInterface.h"
#include "package/host/LineEndingType.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VFile.h"

namespace lettrino {

class DActionManager;

class DTextLiason {
 public:
  explicit DTextLiason(DActionManager& manager) : manager(manager) {}
  ~DTextLiason() { textFile.Close(); }
  DTextLiason(const DTextLiason&) = delete;
  DTextLiason& operator=(const DTextLiason&) = delete;

  // Writes the main text into target (beside it first, then renamed over it). Format 0 and ending 0
  // take the platform's defaults; formats 8, 9 and 10 start with their byte-order marks, any other
  // format writes the platform's narrow encoding. Field codes and hidden text are left out.
  BrmResult WordToText(VFile* target, ltn_file_format_type format, LineEndingType ending);
  // The same into the liaison's own text file.
  BrmResult WordToText(ltn_file_format_type format, LineEndingType ending);
  // Makes the file the liaison's text file; null gives generalErrInvalidParameter.
  BrmResult RepointTextFile(VFile* file);

 private:
  DActionManager& manager;
  VFile textFile;
};

}  // namespace lettrino
