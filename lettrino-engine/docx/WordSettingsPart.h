// The document settings a word-processing package keeps in its settings part, read straight from the
// package while the model loads: how footnotes and endnotes are numbered, whether revisions are
// tracked, and whether the document asks to be opened for reading only.
#pragma once

#include <cstdint>

#include "package/xml/DXMLTokenizer.h"
#include "package/zip/Unzip.h"
#include "platform/core/ResultCodes.h"

class IPlatformExtender;

namespace lettrino {

// Note number formats, the binary format's codes.
enum NoteNumberFormat : int16_t {
  kNoteNumberDecimal = 0,
  kNoteNumberUpperRoman = 1,
  kNoteNumberLowerRoman = 2,
  kNoteNumberUpperLetter = 3,
  kNoteNumberLowerLetter = 4,
  kNoteNumberOrdinal = 5,
};

// How the notes are numbered.
struct DocSettings {
  int16_t footnoteStart = 1;
  int16_t endnoteStart = 1;
  int16_t footnoteFormat = kNoteNumberDecimal;
  int16_t endnoteFormat = kNoteNumberLowerRoman;
};

struct WordSettings {
  DocSettings notes;
  // The document tracks revisions; the model opens it with its tracked deletions shown.
  bool trackRevisions = false;
  // The document asks for write protection (the model's flag bit 1).
  bool writeProtection = false;
};

// Reads the settings part of that entry name into settings, after setting the defaults. A null or
// empty name, or an entry the package lacks, is no error and leaves the defaults. A write protection
// shows the resource manager's "Password to Modify" message once, through the extender (nothing is
// shown without one or without a resource manager); a failed message ends the reading with its result.
// A tokenizer or zip error is returned; the end of the data is success.
BrmResult ParseSettingsPart(BrmZip::unzFile zip, const char* entry, IPlatformExtender* extender,
                            WordSettings* settings);

// Reads a w:footnotePr or w:endnotePr whose start tag was read last, up to its end tag: w:numFmt's
// value into format (a value outside the formats keeps it), w:numStart's into start (kept within
// 0-32767). The end of the data is success.
BrmResult ParseFootOrEndNoteSettings(DXMLTokenizer* tokenizer, int16_t* format, int16_t* start);

}  // namespace lettrino
