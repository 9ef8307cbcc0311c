// The paragraph and character runs of a slide text block: the run parsers of a StyleTextPropAtom,
// a TextRulerAtom, a StyleTextProp9Atom and a TextSpecialInfoAtom, and the run walks that lay each run
// over the master styles of its text type and indent level. Runs follow the published layout of
// TextPFException and TextCFException, as the master styles do. Each parser reads one run at offset of
// the atom's bytes and gives the bytes it took; a run cut off by the atom's end gives ssdmErrInvalidTextLength.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/PowerPointTextFormats.h"
#include "platform/core/DByteView.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

// The master text styles of the block's master, by text type (0-8) and indent level (0-4).
class IMasterTextStyles {
 public:
  virtual BrmResult GetMasterParaStyle(uint16_t textType, uint16_t level, PowerPointParaFormat* format) = 0;
  virtual BrmResult GetMasterCharStyle(uint16_t textType, uint16_t level, PowerPointCharFormat* format) = 0;
  virtual BrmResult GetMasterExtendedParaStyle(uint16_t textType, uint16_t level,
                                               PowerPointExtendedParaFormat* format) = 0;

 protected:
  ~IMasterTextStyles() = default;
};

BrmResult ParseStyleTextPropAtomIndentLevel(const DByteView& atom, uint32_t offset, uint16_t* level);
// A paragraph run: its count, indent level and fields over format (which is not cleared).
BrmResult ParseStyleTextPropAtomParaAtts(uint32_t textType, const DByteView& atom, uint32_t offset, uint32_t* count,
                                         uint16_t* level, PowerPointParaFormat* format, uint32_t* size);
// A character run; extendedIndex receives the 4-bit extended style value of its mask.
BrmResult ParseStyleTextPropAtomCharAtts(const DByteView& atom, uint32_t offset, uint32_t* count,
                                         PowerPointCharFormat* format, uint32_t* size);
// One StyleTextProp9Atom entry.
BrmResult ParseStyleTextExtendedParaAtts(const DByteView& atom, uint32_t offset, PowerPointExtendedParaFormat* format,
                                         uint32_t* size);
// One TextSpecialInfoAtom run; a mask above 7 gives ssdmErrUnsupportedAttributeFlags.
BrmResult ParseTextSpecInfoAtomAtts(const DByteView& atom, uint32_t offset, uint32_t* count, uint32_t* size);
void ParseTextRulerAtom(const DByteView& atom, PowerPointRuler* ruler);
// The font kind the renderer asks the font manager for, from a FontEntityAtom's family.
uint32_t GetFontKindFromPptFontFamily(uint16_t family);

// Where a text block's run records lie in the document stream (record header offsets, 0 none) and what
// the runs cover.
struct TextBlockRuns {
  VFile* stream;
  uint32_t styleTextProp;  // StyleTextPropAtom
  uint32_t ruler;          // TextRulerAtom
  uint32_t extended;       // StyleTextProp9Atom
  uint32_t characters;     // the block's character count
  uint32_t textType;
};

// Paragraph run `run` laid over the master style of its text type and level, with the ruler's margins.
BrmResult GetParaFmtRun(const TextBlockRuns& block, IMasterTextStyles* masters, uint16_t run, uint32_t* count,
                        uint16_t* level, PowerPointParaFormat* format);
// Character run `run` over the master style of the level of its paragraph, with its extended style index.
BrmResult GetCharFmtRun(const TextBlockRuns& block, IMasterTextStyles* masters, uint16_t run, uint32_t* count,
                        PowerPointCharFormat* format);
// The runs holding a character: run index, count and format of the last run fetched.
BrmResult GetParaFmtRunAt(const TextBlockRuns& block, IMasterTextStyles* masters, uint32_t character, uint16_t* run,
                          uint32_t* count, uint16_t* level, PowerPointParaFormat* format);
BrmResult GetCharFmtRunAt(const TextBlockRuns& block, IMasterTextStyles* masters, uint32_t character, uint16_t* run,
                          uint32_t* count, PowerPointCharFormat* format);
// The extended paragraph format (numbering, picture bullet) of the paragraph holding a character.
BrmResult GetExtendedParaFmtAt(const TextBlockRuns& block, IMasterTextStyles* masters, uint16_t level,
                               uint32_t character, PowerPointExtendedParaFormat* format);
// The number of entries of the block's StyleTextProp9Atom.
BrmResult GetNumExtendedParaStyles(const TextBlockRuns& block, uint32_t* count);

// Reads a whole atom body (header at position) into owned memory; length 0 gives an empty body.
class AtomBody {
 public:
  AtomBody() = default;
  ~AtomBody();
  AtomBody(const AtomBody&) = delete;
  AtomBody& operator=(const AtomBody&) = delete;
  BrmResult Read(VFile* stream, uint32_t position);
  DByteView View() const { return DByteView(bytes, length); }

 private:
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
};

}  // namespace lanternarium
