/*
 * Reads the formatting of a text block from its style, ruler and extended style records. The Parse
 * functions each decode one entry at an offset and return its size, which is the only way to find
 * the next entry because entries vary in length. The Get functions read the record afresh, walk
 * from the first entry to the wanted one and lay its fields over the master's style, if masters
 * are given. The functions ending in At find the run that covers a character by asking for run
 * after run. An extended paragraph format is reached through the character run at that character,
 * whose index selects the entry.
 */
#include "lanternarium-engine/ppt-slide/SlideTextRuns.h"

#include <cstdlib>
#include <cstring>

#include "lanternarium-engine/ppt/PptMasterStyles.h"
#include "lanternarium-engine/ppt/PptRecord.h"
#include "package/DVector.h"

namespace lanternarium {
namespace {

// Marks the character format of a block without a style record, for which GetExtendedParaFmtAt
// returns a cleared format.
constexpr uint32_t kNoExtendedIndex = 0x7FFF7FFF;

// Fields read one after another from offset; a field the atom does not hold marks the cursor cut.
class RunCursor {
 public:
  // The cursor keeps a reference to the view, so the view must outlive it.
  RunCursor(const DByteView& atom, uint32_t offset) : atom(atom), at(offset) {}
  uint16_t U16() { return static_cast<uint16_t>(Take(2)); }
  uint32_t U32() { return Take(4); }
  void Skip(uint32_t bytes) {
    // A skip past the end sets the same mark as a failed read, so an entry that ends inside an
    // unused field is refused too.
    if (!atom.Has(at, bytes)) cut = true;
    at += bytes;
  }
  bool Cut() const { return cut; }
  bool AtEnd() const { return !atom.Has(at, 1); }
  uint32_t Used(uint32_t offset) const { return at - offset; }

 private:
  uint32_t Take(unsigned width) {
    // Once cut, every later read gives 0 and does not move, so a parser can read all its fields
    // and test Cut once at the end.
    if (cut || !atom.Has(at, width)) {
      cut = true;
      return 0;
    }
    const uint32_t value = width == 2 ? atom.U16(at) : atom.U32(at);
    at += width;
    return value;
  }
  const DByteView& atom;
  uint32_t at;
  bool cut = false;
};

void ReadTabStops(RunCursor* cursor, uint16_t* count, uint32_t* stops) {
  const uint16_t stated = cursor->U16();
  *count = 0;
  for (uint16_t k = 0; k < stated && !cursor->Cut(); ++k) {
    const uint32_t stop = cursor->U32();
    // Stops beyond the array's capacity are still read, so that the cursor stands at the field
    // after the list.
    if (*count < kMostTabStops && !cursor->Cut()) stops[(*count)++] = stop;
  }
}

// The default size of a text type whose runs set none; 0: none.
uint16_t DefaultSize(uint32_t textType) {
  switch (textType) {
    case 6: return 54;
    case 5: return 30;
    case 0: return 42;
    case 4: return 18;
    default: return 0;
  }
}

BrmResult ReadOptionalAtom(VFile* stream, uint32_t position, AtomBody* body, bool* present) {
  *present = position != 0;
  // Position 0 means the block has no such record; the body then stays empty and this is no error.
  return *present ? body->Read(stream, position) : NO_ERROR;
}

// A paragraph run's first character and level, as the character runs see them.
struct ParagraphStart {
  uint32_t start;
  uint16_t level;
};

// The paragraph runs of a block; *end receives the offset where the character runs begin.
BrmResult WalkParagraphRuns(const DByteView& atom, uint32_t characters, uint32_t textType,
                            DVector<ParagraphStart>* paragraphs, uint32_t* end) {
  uint32_t offset = 0;
  uint64_t sum = 0;
  while (offset < atom.Size()) {
    if (sum >= characters) {
      uint32_t next = 0;
      // The paragraph runs may cover one character more than the text, the final mark. With 5
      // characters, runs of 3 and 3 pass the text and end the walk. Runs of 3 and 2 reach it
      // exactly, and then a next count of 1 is taken as the run of the final mark; any other count
      // belongs to the first character run.
      if (sum != characters || !atom.U32(offset, &next) || next != 1) break;
    }
    // The formats are thrown away; only the size of each run and its level matter here.
    PowerPointParaFormat scratch = {};
    uint32_t count = 0, size = 0;
    uint16_t level = 0;
    const BrmResult rc = ParseStyleTextPropAtomParaAtts(textType, atom, offset, &count, &level, &scratch, &size);
    if (rc != NO_ERROR) return rc;
    if (paragraphs->AddItem({static_cast<uint32_t>(sum), level}) != NO_ERROR) return ssdmErrMemoryError;
    sum += count;
    offset += size;
  }
  *end = offset;
  return NO_ERROR;
}

}  // namespace

AtomBody::~AtomBody() { std::free(bytes); }

// Can be called again on the same object. The old buffer is freed and the fields are cleared
// first, so a failed read leaves an empty body and not a dangling pointer.
BrmResult AtomBody::Read(VFile* stream, uint32_t position) {
  std::free(bytes);
  bytes = nullptr;
  length = 0;
  void* data = nullptr;
  uint32_t size = 0;
  const BrmResult rc = ReadRecordData(stream, position, &data, &size);
  if (rc != NO_ERROR) return rc;
  bytes = static_cast<uint8_t*>(data);
  // Keeps the length at 0 whenever there are no bytes, so the view does not claim data behind a
  // null pointer.
  length = bytes != nullptr ? size : 0;
  return NO_ERROR;
}

BrmResult ParseStyleTextPropAtomIndentLevel(const DByteView& atom, uint32_t offset, uint16_t* level) {
  uint32_t value = 0;
  if (level == nullptr) return generalErrInvalidParameter;
  // The level follows the 4-byte count. GetParaFmtRun needs it before the full parse, to fetch the
  // master style that the run is then laid over.
  if (!atom.U16(size_t(offset) + 4, &value)) return ssdmErrInvalidTextLength;
  *level = static_cast<uint16_t>(value);
  return NO_ERROR;
}

// A run is a count (4 bytes), a level (2), a mask (4) and then one field for each group of bits
// set. The fields stand in the order of the lines below, which is not the order of the bits, so
// the lines must not be rearranged. Fields the mask leaves out keep what the caller put in the
// format, which is how master values survive. With only 0x800 set, the size is 12.
BrmResult ParseStyleTextPropAtomParaAtts(uint32_t textType, const DByteView& atom, uint32_t offset, uint32_t* count,
                                         uint16_t* level, PowerPointParaFormat* format, uint32_t* size) {
  if (count == nullptr || level == nullptr || format == nullptr || size == nullptr) return generalErrInvalidParameter;
  RunCursor run(atom, offset);
  *count = run.U32();
  *level = run.U16();
  const uint32_t mask = run.U32();
  // For text type 4, a run without any of these four bits sets the bullet flags to 0 and does not
  // keep the master's. With any of them set, the next line overwrites the value.
  if (textType == 4) format->bulletFlags = static_cast<uint16_t>(mask & 0xF);
  // The four bits share one word. The comma joins both assignments into the statement the
  // condition guards, here and in the lines below.
  if (mask & 0xF) format->flags |= kParaBulletFlags, format->bulletFlags = run.U16();
  if (mask & 0x80) format->flags |= kParaBulletChar, format->bulletChar = run.U16();
  if (mask & 0x10) format->flags |= kParaBulletFont, format->bulletFont = run.U16();
  if (mask & 0x40) format->flags |= kParaBulletSize, format->bulletSize = run.U16();
  if (mask & 0x20) format->flags |= kParaBulletColor, format->bulletColor = TextColourWord(run.U32());
  if (mask & 0x800) format->flags |= kParaAlignment, format->alignment = run.U16();
  if (mask & 0x1000) format->flags |= kParaLineSpacing, format->lineSpacing = static_cast<int16_t>(run.U16());
  if (mask & 0x2000) format->flags |= kParaSpaceBefore, format->spaceBefore = static_cast<int16_t>(run.U16());
  if (mask & 0x4000) format->flags |= kParaSpaceAfter, format->spaceAfter = static_cast<int16_t>(run.U16());
  if (mask & 0x100) format->flags |= kParaLeftMargin, format->leftMargin = run.U16();
  if (mask & 0x400) format->flags |= kParaIndent, format->indent = run.U16();
  if (mask & 0x8000) format->flags |= kParaDefaultTab, format->defaultTabSize = run.U16();
  if (mask & 0x100000) format->flags |= kParaTabStops, ReadTabStops(&run, &format->tabCount, format->tabStops);
  if (mask & 0x10000) run.Skip(2);   // font alignment
  // Three bits share this one word, so it is skipped once however many are set. Unused fields have
  // to be stepped over, or the size and every later run would be wrong.
  if (mask & 0xE0000) run.Skip(2);   // wrap flags
  if (mask & 0x200000) run.Skip(2);  // text direction
  // On this error the count, level and format may already be partly written; the size is not.
  if (run.Cut()) return ssdmErrInvalidTextLength;
  *size = run.Used(offset);
  return NO_ERROR;
}

BrmResult ParseStyleTextPropAtomCharAtts(const DByteView& atom, uint32_t offset, uint32_t* count,
                                         PowerPointCharFormat* format, uint32_t* size) {
  if (count == nullptr || format == nullptr || size == nullptr) return generalErrInvalidParameter;
  RunCursor run(atom, offset);
  *count = run.U32();
  const uint32_t mask = run.U32();
  // Any of the fourteen low bits brings the one style word.
  if (mask & 0x3FFF) {
    const uint16_t style = run.U16();
    format->flags |= kCharStyle;
    format->style = style & 0x3FF;
    if (mask & 0x1C00) {
      format->flags |= mask & 0x1C00;
      format->styleGroup = style & 0x1C00;
    }
  }
  if (mask & 0x10000) format->flags |= kCharFont, format->font = run.U16();
  if (mask & 0x200000) format->flags |= kCharEastAsianFont, format->eastAsianFont = run.U16();
  if (mask & 0x400000) run.Skip(2);
  if (mask & 0x800000) format->flags |= kCharSymbolFont, format->symbolFont = run.U16();
  if (mask & 0x20000) format->flags |= kCharSize, format->size = run.U16();
  if (mask & 0x40000) format->flags |= kCharColor, format->color = TextColourWord(run.U32());
  if (mask & 0x80000) run.Skip(2);  // position
  // Only four bits are stored, so the index runs from 0 to 15 here: a mask of 0x0C00 gives 3.
  // GetCharFmtRun extends it beyond 15.
  format->extendedStyleIndex = (mask & 0x3C00) >> 10;
  if (run.Cut()) return ssdmErrInvalidTextLength;
  *size = run.Used(offset);
  return NO_ERROR;
}

// Expects a cleared format, because the flags set so far decide what happens to the picture
// bullet. An entry is a mask, the fields it names and then 8 more bytes, which may be absent only
// at the very end of the atom.
BrmResult ParseStyleTextExtendedParaAtts(const DByteView& atom, uint32_t offset, PowerPointExtendedParaFormat* format,
                                         uint32_t* size) {
  if (format == nullptr || size == nullptr) return generalErrInvalidParameter;
  RunCursor run(atom, offset);
  const uint32_t mask = run.U32();
  if (mask & 0x800000) format->flags |= kExtPictureBullet, format->pictureBullet = static_cast<int16_t>(run.U16());
  if (mask & 0x1000000) format->flags |= kExtNumbering, format->numbering = run.U32();
  if (mask & 0x2000000) {
    format->startNumber = run.U16();
    if (format->startNumber != 0) {
      format->flags |= kExtStartNumber;
    } else {
      // A start number word of 0 cancels the picture bullet read just before and sets no start
      // number flag.
      format->pictureBullet = 0;
      format->flags &= ~uint32_t(kExtPictureBullet);
    }
  }
  if (!run.AtEnd()) run.Skip(8);
  // An entry that sets something else but no picture bullet gets -1 with the flag set. The merge
  // in GetExtendedParaFmtAt then sees the field as given and does not take the master's picture
  // bullet.
  if (format->flags != 0 && (format->flags & kExtPictureBullet) == 0) {
    format->pictureBullet = -1;
    format->flags |= kExtPictureBullet;
  }
  if (run.Cut()) return ssdmErrInvalidTextLength;
  *size = run.Used(offset);
  return NO_ERROR;
}

BrmResult ParseTextSpecInfoAtomAtts(const DByteView& atom, uint32_t offset, uint32_t* count, uint32_t* size) {
  if (count == nullptr || size == nullptr) return generalErrInvalidParameter;
  RunCursor run(atom, offset);
  *count = run.U32();
  const uint32_t mask = run.U32();
  // The width of fields behind higher bits is not known, so the next entry could not be found.
  // Each of the three known bits stands for one word: a mask of 5 gives a size of 12.
  if (mask > 7) return ssdmErrUnsupportedAttributeFlags;
  for (uint32_t bit = 1; bit <= 4; bit <<= 1)
    if (mask & bit) run.Skip(2);
  if (run.Cut()) return ssdmErrInvalidTextLength;
  *size = run.Used(offset);
  return NO_ERROR;
}

// A record cut short is no error here: the fields it lacks stay 0 while the mask still names them.
void ParseTextRulerAtom(const DByteView& atom, PowerPointRuler* ruler) {
  if (ruler == nullptr) return;
  std::memset(ruler, 0, sizeof *ruler);
  RunCursor run(atom, 0);
  ruler->mask = run.U32();
  if (ruler->mask & 0x1) ruler->defaultTabSize = run.U16();
  if (ruler->mask & 0x4) ReadTabStops(&run, &ruler->tabCount, ruler->tabStops);
  for (unsigned level = 0; level < 5 && !run.Cut(); ++level) {
    // Each level has its own pair of bits, and its margin comes before its indent, level by level.
    // For level 2 the bits are 0x20 and 0x400.
    if (ruler->mask & (0x8u << level)) ruler->leftMargins[level] = run.U16();
    if (ruler->mask & (0x100u << level)) ruler->indents[level] = run.U16();
  }
}

uint32_t GetFontKindFromPptFontFamily(uint16_t family) {
  switch (family) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 1;
    default: return 0;
  }
}

// Returns the run with the given index, its length, its level and its full format. Three layers
// are written in order, each over the one before: the master's style for the level, the run's own
// fields, then the block's ruler. A block without a style record is a single run at level 0 with
// the master's style.
BrmResult GetParaFmtRun(const TextBlockRuns& block, IMasterTextStyles* masters, uint16_t run, uint32_t* count,
                        uint16_t* level, PowerPointParaFormat* format) {
  if (count == nullptr || level == nullptr || format == nullptr) return generalErrInvalidParameter;
  std::memset(format, 0, sizeof *format);
  if (block.characters == 0) return ssdmErrInvalidTextLength;
  const uint16_t textType = static_cast<uint16_t>(block.textType);
  if (block.styleTextProp == 0) {
    *count = block.characters;
    *level = 0;
    return masters != nullptr ? masters->GetMasterParaStyle(textType, 0, format) : NO_ERROR;
  }
  AtomBody body;
  BrmResult rc = body.Read(block.stream, block.styleTextProp);
  if (rc != NO_ERROR) return rc;
  const DByteView atom = body.View();
  uint32_t offset = 0;
  uint64_t sum = 0;
  for (unsigned i = 0;; ++i) {
    // The atom ended before the wanted run. RunAt relies on this error to learn that there are no
    // more runs.
    if (offset >= atom.Size()) return ssdmErrInvalidTextLength;
    rc = ParseStyleTextPropAtomIndentLevel(atom, offset, level);
    if (rc != NO_ERROR) return rc;
    // Cleared for every run, so that fields of the runs passed on the way do not show up in the
    // wanted one.
    std::memset(format, 0, sizeof *format);
    if (i == run && masters != nullptr) {
      // Master styles are asked for levels 0 to 4 only; deeper levels use that of level 4.
      rc = masters->GetMasterParaStyle(textType, *level > 4 ? 4 : *level, format);
      if (rc != NO_ERROR) return rc;
    }
    uint32_t size = 0;
    rc = ParseStyleTextPropAtomParaAtts(block.textType, atom, offset, count, level, format, &size);
    if (rc != NO_ERROR) return rc;
    if (i == run) break;
    sum += *count;
    // The runs before the wanted one may cover exactly all characters, because one more run can
    // follow for the final mark, but not more.
    if (sum > block.characters) return ssdmErrInvalidTextLength;
    offset += size;
  }
  if (block.ruler == 0) return NO_ERROR;
  AtomBody rulerBody;
  rc = rulerBody.Read(block.stream, block.ruler);
  if (rc != NO_ERROR) return rc;
  PowerPointRuler ruler;
  ParseTextRulerAtom(rulerBody.View(), &ruler);
  if (ruler.mask & 0x1) format->flags |= kParaDefaultTab, format->defaultTabSize = ruler.defaultTabSize;
  if (*level < 5 && (ruler.mask & (0x8u << *level)))
    format->flags |= kParaLeftMargin, format->leftMargin = ruler.leftMargins[*level];
  if (*level < 5 && (ruler.mask & (0x100u << *level)))
    format->flags |= kParaIndent, format->indent = ruler.indents[*level];
  return NO_ERROR;
}

BrmResult GetCharFmtRun(const TextBlockRuns& block, IMasterTextStyles* masters, uint16_t run, uint32_t* count,
                        PowerPointCharFormat* format) {
  if (count == nullptr || format == nullptr) return generalErrInvalidParameter;
  std::memset(format, 0, sizeof *format);
  if (block.characters == 0) return ssdmErrInvalidTextLength;
  const uint16_t textType = static_cast<uint16_t>(block.textType);
  BrmResult rc = NO_ERROR;
  if (block.styleTextProp == 0) {
    *count = block.characters;
    if (masters != nullptr) rc = masters->GetMasterCharStyle(textType, 0, format);
    // Set after the master's style has been fetched, so that the style cannot replace the mark.
    format->extendedStyleIndex = kNoExtendedIndex;
  } else {
    AtomBody body;
    rc = body.Read(block.stream, block.styleTextProp);
    if (rc != NO_ERROR) return rc;
    const DByteView atom = body.View();
    DVector<ParagraphStart> paragraphs;
    uint32_t offset = 0;
    // The character runs lie behind the paragraph runs in the same atom, so those have to be
    // walked first. Their starts and levels are kept to choose the master style of each character
    // run.
    rc = WalkParagraphRuns(atom, block.characters, block.textType, &paragraphs, &offset);
    const unsigned paragraphCount = paragraphs.GetCount();
    uint16_t level = paragraphCount > 0 ? paragraphs[paragraphCount - 1].level : 0;
    unsigned nextParagraph = 0;
    uint64_t first = 0;
    uint32_t previous = 0, decreases = 0;
    for (unsigned i = 0; rc == NO_ERROR; ++i) {
      if (offset >= atom.Size()) {
        rc = ssdmErrInvalidTextLength;
        break;
      }
      if (nextParagraph < paragraphCount && paragraphs[nextParagraph].start <= first)
        level = paragraphs[nextParagraph++].level;
      std::memset(format, 0, sizeof *format);
      if (i == run && masters != nullptr) {
        rc = masters->GetMasterCharStyle(textType, level > 4 ? 4 : level, format);
        if (rc != NO_ERROR) break;
      }
      uint32_t size = 0;
      rc = ParseStyleTextPropAtomCharAtts(atom, offset, count, format, &size);
      if (rc != NO_ERROR) break;
      const uint32_t value = format->extendedStyleIndex;
      // The stored index has four bits and wraps, so a value below the previous one is taken as a
      // step into the next group of 16. Stored values 14, 15, 0, 1 become 14, 15, 16, 17. This
      // needs every run from the first on, so the walk cannot begin in the middle.
      if (i > 0 && value < previous) ++decreases;
      previous = value;
      format->extendedStyleIndex = value + 16 * decreases;
      if (i == run) break;
      first += *count;
      if (first > block.characters) rc = ssdmErrInvalidTextLength;
      offset += size;
    }
  }
  if (rc != NO_ERROR) return rc;
  const uint16_t size = DefaultSize(block.textType);
  // Reached with and without a style record. The default applies only when neither the master nor
  // the run has set a size, so text of type 0 then gets 42.
  if ((format->flags & kCharSize) == 0 && size != 0) format->flags |= kCharSize, format->size = size;
  return NO_ERROR;
}

// Finds the run covering a character by adding up lengths from run 0 until the sum passes it: with
// runs of 3 and 4, character 2 is in run 0 and character 3 in run 1. The outputs are written only
// after a successful fetch. If a later fetch fails, the last good run is returned with success, so
// a position past the end gets the last run; only a failure at run 0 is passed on.
template <class Format, class Fetch>
BrmResult RunAt(uint32_t character, uint16_t* run, uint32_t* count, Format* format, Fetch fetch) {
  if (run == nullptr || count == nullptr || format == nullptr) return ssdmErrMemoryError;
  uint64_t sum = 0;
  // A run index has 16 bits. The counter is wider so that it can pass 0xFFFF and end the loop.
  for (uint32_t i = 0; i <= 0xFFFF; ++i) {
    Format next;
    uint32_t length = 0;
    const BrmResult rc = fetch(static_cast<uint16_t>(i), &length, &next);
    if (rc != NO_ERROR) return i == 0 ? rc : NO_ERROR;
    *run = static_cast<uint16_t>(i);
    *count = length;
    *format = next;
    sum += length;
    if (sum > character) return NO_ERROR;
  }
  return NO_ERROR;
}

BrmResult GetParaFmtRunAt(const TextBlockRuns& block, IMasterTextStyles* masters, uint32_t character, uint16_t* run,
                          uint32_t* count, uint16_t* level, PowerPointParaFormat* format) {
  if (level == nullptr) return ssdmErrMemoryError;
  uint16_t lastLevel = 0;
  const BrmResult rc = RunAt(character, run, count, format,
                             [&](uint16_t i, uint32_t* length, PowerPointParaFormat* out) {
                               uint16_t thisLevel = 0;
                               const BrmResult got = GetParaFmtRun(block, masters, i, length, &thisLevel, out);
                               // Updated only on success, so the level returned belongs to the run
                               // that RunAt kept and not to the fetch that failed.
                               if (got == NO_ERROR) lastLevel = thisLevel;
                               return got;
                             });
  *level = lastLevel;
  return rc;
}

BrmResult GetCharFmtRunAt(const TextBlockRuns& block, IMasterTextStyles* masters, uint32_t character, uint16_t* run,
                          uint32_t* count, PowerPointCharFormat* format) {
  return RunAt(character, run, count, format, [&](uint16_t i, uint32_t* length, PowerPointCharFormat* out) {
    return GetCharFmtRun(block, masters, i, length, out);
  });
}

// Takes the extended entry chosen by the character run, then fills the fields it does not set from
// the master's style for the given level. Without an extended record the format is the master's
// alone, and without masters it stays as read or cleared.
BrmResult GetExtendedParaFmtAt(const TextBlockRuns& block, IMasterTextStyles* masters, uint16_t level,
                               uint32_t character, PowerPointExtendedParaFormat* format) {
  if (format == nullptr) return ssdmErrMemoryError;
  std::memset(format, 0, sizeof *format);
  uint16_t run = 0;
  uint32_t count = 0;
  PowerPointCharFormat charFormat;
  BrmResult rc = GetCharFmtRunAt(block, masters, character, &run, &count, &charFormat);
  if (rc != NO_ERROR) return rc;
  if (charFormat.extendedStyleIndex == kNoExtendedIndex) return NO_ERROR;
  bool present = false;
  AtomBody body;
  rc = ReadOptionalAtom(block.stream, block.extended, &body, &present);
  if (rc != NO_ERROR) return rc;
  const DByteView atom = body.View();
  uint32_t offset = 0;
  // Entries have no fixed size, so all up to the wanted one are parsed: index 2 reads entries 0, 1
  // and 2. Clearing the format each time leaves only the last one read, and if the record ends
  // early its last entry stands.
  for (uint32_t entry = 0; present && entry <= charFormat.extendedStyleIndex && offset < atom.Size(); ++entry) {
    std::memset(format, 0, sizeof *format);
    uint32_t size = 0;
    rc = ParseStyleTextExtendedParaAtts(atom, offset, format, &size);
    if (rc != NO_ERROR) return rc;
    offset += size;
  }
  if (masters == nullptr) return NO_ERROR;
  PowerPointExtendedParaFormat master = {};
  rc = masters->GetMasterExtendedParaStyle(static_cast<uint16_t>(block.textType), level > 4 ? 4 : level, &master);
  if (rc != NO_ERROR) return rc;
  // The master's fields are taken one by one, and only where the entry has not set the matching
  // flag.
  if ((format->flags & kExtPictureBullet) == 0 && (master.flags & kExtPictureBullet) != 0 &&
      (format->flags & kExtStartNumber) == 0)
    format->flags |= kExtPictureBullet, format->pictureBullet = master.pictureBullet;
  if ((format->flags & kExtNumbering) == 0 && (master.flags & kExtNumbering) != 0)
    format->flags |= kExtNumbering, format->numbering = master.numbering;
  if ((format->flags & kExtStartNumber) == 0 && (master.flags & kExtStartNumber) != 0)
    format->flags |= kExtStartNumber, format->startNumber = master.startNumber;
  return NO_ERROR;
}

// Counts entries with the same parser that GetExtendedParaFmtAt uses, so both step through the
// record alike. Without the record the count is 0 and the call succeeds. After a parse error the
// count holds the entries read before it.
BrmResult GetNumExtendedParaStyles(const TextBlockRuns& block, uint32_t* count) {
  if (count == nullptr) return ssdmErrMemoryError;
  *count = 0;
  bool present = false;
  AtomBody body;
  BrmResult rc = ReadOptionalAtom(block.stream, block.extended, &body, &present);
  if (rc != NO_ERROR || !present) return rc;
  const DByteView atom = body.View();
  uint32_t offset = 0;
  while (offset < atom.Size()) {
    PowerPointExtendedParaFormat entry = {};
    uint32_t size = 0;
    rc = ParseStyleTextExtendedParaAtts(atom, offset, &entry, &size);
    if (rc != NO_ERROR) return rc;
    offset += size;
    ++*count;
  }
  return NO_ERROR;
}

}  // namespace lanternarium
