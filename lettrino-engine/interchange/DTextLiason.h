// The link between a plain-text file and the word model. A text file opens as a new binary document
// in the private working folder, named by a random decimal number and "Txt.brm" (once the model has
// opened it, by the document's id and "Txt.brm", so that a suspended text document finds it again);
// the model's main text is written back as plain text in one of the text formats, with the line
// ending asked for.
#pragma once

#include <cstdint>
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

  // Writes the text file's text, in the format recognised for it, into a new binary document in the
  // working folder and hands out a new file object naming it (the caller owns it). The liaison keeps
  // the text file and is in text mode from then on.
  BrmResult TextToWord(VFile* textFile, ltn_file_format_type format, LineEndingType ending, VFile** wordFile);
  // Resuming a suspended text document: names wordFile the working document of the signature's id,
  // keeps textFile and enters text mode.
  BrmResult FindSuspendedWordFile(VFile* textFile, const ltn_file_signature& signature, VFile* wordFile);
  // Once the model has opened the working document: renames it after the document's id, points file
  // at it and tells the model.
  BrmResult ReopenFile(VFile* file);
  bool IsTextMode() const { return textMode; }

  // Writes the main text into target (beside it first, then renamed over it). Format 0 and ending 0
  // take the platform's defaults; formats 8, 9 and 10 start with their byte-order marks, any other
  // format writes the platform's narrow encoding. Field codes and hidden text are left out.
  BrmResult WordToText(VFile* target, ltn_file_format_type format, LineEndingType ending);
  // The same into the liaison's own text file. In text mode the text file is recognised again and
  // keeps the format and line ending found.
  BrmResult WordToText(ltn_file_format_type format, LineEndingType ending);
  // Makes the file the liaison's text file; null gives generalErrInvalidParameter.
  BrmResult RepointTextFile(VFile* file);

 private:
  BrmResult BindWorkingDocument(VFile* file, uint32_t id);

  DActionManager& manager;
  VFile textFile;
  bool textMode = false;
  // The working document's name in the working folder.
  std::string wordName;
};

}  // namespace lettrino
