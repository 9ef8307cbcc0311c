/*
 * Decodes master style atoms into five indent levels and keeps the levels of one text type at a
 * time. A getter checks its arguments, calls Load and copies one level out. When the style
 * position changes, Load clears the levels, first loads the base type for types 5 to 8, and then
 * decodes the type's own atom over the result. The decoders therefore write only what an atom
 * gives and leave the rest of a level as they found it. They read through a cursor that stops for
 * good at the first field that does not fit.
 */
#include "lanternarium-engine/ppt/PptMasterStyles.h"

#include <cstdlib>
#include <cstring>

#include "lanternarium-engine/ppt/PptRecord.h"
#include "platform/core/DByteView.h"

namespace lanternarium {

namespace {

// Reads little-endian fields one after the other; a field past the end fails and every later one too.
class FieldCursor {
 public:
  // A null pointer becomes an empty view, so the first read fails instead of touching memory.
  FieldCursor(const uint8_t* data, uint32_t size) : view(data, data == nullptr ? 0 : size) {}

  bool U16(uint16_t* value) {
    // The failure sticks because fields have no markers of their own: once one is missing, the
    // position of every later one is unknown. The output is left unwritten, so an inherited value
    // survives.
    if (!ok || !view.Has(at, 2)) return ok = false;
    *value = view.U16(at);
    at += 2;
    return true;
  }
  bool U32(uint32_t* value) {
    if (!ok || !view.Has(at, 4)) return ok = false;
    *value = view.U32(at);
    at += 4;
    return true;
  }
  bool Skip(size_t count) {
    if (!ok || !view.Has(at, count)) return ok = false;
    at += count;
    return true;
  }
  // The bytes taken; all of them once a field failed.
  uint32_t Taken() const { return static_cast<uint32_t>(ok ? at : view.Size()); }
  // False after a failure as well as at the end, so a loop over levels needs only this test.
  bool Remains() const { return ok && at < view.Size(); }

 private:
  DByteView view;
  size_t at = 0;
  bool ok = true;
};

// Reads 16 bits whatever the width of the target, so a format member may be wider than the stored
// field.
template <class T>
bool Field16(FieldCursor* cursor, T* value) {
  uint16_t raw = 0;
  if (!cursor->U16(&raw)) return false;
  *value = static_cast<T>(raw);
  return true;
}

bool TextColour(FieldCursor* cursor, uint32_t* value) {
  uint32_t raw = 0;
  if (!cursor->U32(&raw)) return false;
  *value = TextColourWord(raw);
  return true;
}

// Widens with the sign: a stored 0xFF9C becomes -100, not 65436.
bool Signed16(FieldCursor* cursor, int32_t* value) {
  uint16_t raw = 0;
  if (!cursor->U16(&raw)) return false;
  *value = static_cast<int16_t>(raw);
  return true;
}

// A field present under the mask bits: read into the format and its flag set.
template <class Read>
void Take(uint32_t mask, uint32_t bits, uint32_t flag, uint32_t* flags, Read read) {
  if ((mask & bits) == 0) return;
  // The flag goes up only after the read succeeded. A flag already set by a base type or the level
  // above is never taken down here, and its value stays when the atom has no such field.
  if (read()) *flags |= flag;
}

// The count comes from the document and may exceed the array. Every stop is still read, because
// the fields behind the list are found only by stepping over all of it: a count of 40 takes 160
// bytes and stores 32 stops. The flag is set only when the whole list was there.
void ReadTabStops(FieldCursor* c, PowerPointParaFormat* f) {
  uint16_t count = 0;
  if (!c->U16(&count)) return;
  f->tabCount = count < kMostTabStops ? count : kMostTabStops;
  for (uint16_t k = 0; k < count; ++k) {
    uint32_t stop = 0;
    if (!c->U32(&stop)) return;
    if (k < kMostTabStops) f->tabStops[k] = stop;
  }
  f->flags |= kParaTabStops;
}

bool IsDerivedFromBody(uint16_t textType) { return textType == 5 || textType == 7 || textType == 8; }

}  // namespace

uint32_t TextColourWord(uint32_t stored) {
  const uint32_t index = stored >> 24;
  // 0x05112233 becomes 0x08000005, while 0xFE112233 is returned unchanged.
  return index <= 7 ? 0x08000000u | index : stored;
}

// Fields lie in the order of the calls below, which is not the order of their mask bits, so these
// lines must not be sorted by bit. Mask 0x0801, for example, takes 8 bytes: the mask, the bullet
// flags, then the alignment. The returned size is what places the character exception that
// follows.
uint32_t ParseTxMasterStyleParaProps(const uint8_t* data, uint32_t bytesLeft, PowerPointParaFormat* f) {
  FieldCursor c(data, bytesLeft);
  uint32_t mask = 0;
  if (!c.U32(&mask)) return c.Taken();
  // The four low bits share one 16-bit field, which is present when at least one of them is set.
  Take(mask, 0x000F, kParaBulletFlags, &f->flags, [&] { return Field16(&c, &f->bulletFlags); });
  Take(mask, 0x0080, kParaBulletChar, &f->flags, [&] { return Field16(&c, &f->bulletChar); });
  Take(mask, 0x0010, kParaBulletFont, &f->flags, [&] { return Field16(&c, &f->bulletFont); });
  Take(mask, 0x0040, kParaBulletSize, &f->flags, [&] { return Field16(&c, &f->bulletSize); });
  Take(mask, 0x0020, kParaBulletColor, &f->flags, [&] { return TextColour(&c, &f->bulletColor); });
  Take(mask, 0x0800, kParaAlignment, &f->flags, [&] { return Field16(&c, &f->alignment); });
  Take(mask, 0x1000, kParaLineSpacing, &f->flags, [&] { return Signed16(&c, &f->lineSpacing); });
  Take(mask, 0x2000, kParaSpaceBefore, &f->flags, [&] { return Signed16(&c, &f->spaceBefore); });
  Take(mask, 0x4000, kParaSpaceAfter, &f->flags, [&] { return Signed16(&c, &f->spaceAfter); });
  Take(mask, 0x0100, kParaLeftMargin, &f->flags, [&] { return Field16(&c, &f->leftMargin); });
  Take(mask, 0x0400, kParaIndent, &f->flags, [&] { return Field16(&c, &f->indent); });
  Take(mask, 0x8000, kParaDefaultTab, &f->flags, [&] { return Field16(&c, &f->defaultTabSize); });
  if ((mask & 0x100000) != 0) ReadTabStops(&c, f);
  // Fields that are not kept must still be stepped over, or the returned size would be short and
  // the next exception would be read from the wrong place.
  if ((mask & 0x10000) != 0) c.Skip(2);   // font alignment
  if ((mask & 0xE0000) != 0) c.Skip(2);   // the three wrap flags share one field
  if ((mask & 0x200000) != 0) c.Skip(2);  // text direction
  return c.Taken();
}

// As with paragraphs, the order of the calls is the layout: the fonts at 0x200000 to 0x800000 come
// before the size at 0x20000. Mask 0x220000 thus means the East Asian font, then the size, 8 bytes
// with the mask.
uint32_t ParseTxMasterStyleCharProps(const uint8_t* data, uint32_t bytesLeft, PowerPointCharFormat* f) {
  FieldCursor c(data, bytesLeft);
  uint32_t mask = 0;
  if (!c.U32(&mask)) return c.Taken();
  // All sixteen low bits stand for a single style field.
  Take(mask, 0xFFFF, kCharStyle, &f->flags, [&] {
    int32_t style = 0;
    if (!Signed16(&c, &style)) return false;
    // The sign is carried into the upper half: a stored 0x8001 is kept as 0xFFFF8001.
    f->style = static_cast<uint32_t>(style);
    return true;
  });
  Take(mask, 0x10000, kCharFont, &f->flags, [&] { return Field16(&c, &f->font); });
  Take(mask, 0x200000, kCharEastAsianFont, &f->flags, [&] { return Field16(&c, &f->eastAsianFont); });
  if ((mask & 0x400000) != 0) c.Skip(2);  // ANSI font
  Take(mask, 0x800000, kCharSymbolFont, &f->flags, [&] { return Field16(&c, &f->symbolFont); });
  Take(mask, 0x20000, kCharSize, &f->flags, [&] { return Field16(&c, &f->size); });
  Take(mask, 0x40000, kCharColor, &f->flags, [&] { return TextColour(&c, &f->color); });
  if ((mask & 0x80000) != 0) c.Skip(2);    // position
  if ((mask & 0x100000) != 0) c.Skip(4);   // extension of a later version
  if ((mask & 0x1000000) != 0) c.Skip(2);  // East Asian font of a later version
  if ((mask & 0x2000000) != 0) c.Skip(2);  // complex-script font
  if ((mask & 0x4000000) != 0) c.Skip(4);  // extension of a later version
  return c.Taken();
}

// The levels passed in are a starting point, not just output: level 0, and every level of types 6
// to 8, is laid over what the caller left there. Clear them or load the base type first.
uint32_t DecodeTxMasterStyleBody(const uint8_t* body, uint32_t size, uint16_t textType,
                                 PowerPointParaFormat paras[kMasterStyleLevels],
                                 PowerPointCharFormat chars[kMasterStyleLevels]) {
  const DByteView view(body, body == nullptr ? 0 : size);
  const uint16_t levels = view.U16(0);
  if (levels == 0 || view.Size() <= 2) return static_cast<uint32_t>(view.Size() < 2 ? view.Size() : 2);
  uint32_t at = 2;
  // Levels beyond the fifth are read into scratch formats and dropped.
  PowerPointParaFormat scratchPara{};
  PowerPointCharFormat scratchChar{};
  // The level count is not trusted alone; the end of the body also stops the loop, so a count of
  // 65535 in a short body does no harm.
  for (uint16_t level = 0; level < levels && at < view.Size(); ++level) {
    // From type 5 on, each level is preceded by a 16-bit field that is skipped; a lone last byte
    // is consumed so that the loop ends.
    if (textType >= 5) at += view.Has(at, 2) ? 2 : static_cast<uint32_t>(view.Size() - at);
    const bool kept = level < kMasterStyleLevels;
    PowerPointParaFormat* para = kept ? &paras[level] : &scratchPara;
    PowerPointCharFormat* character = kept ? &chars[level] : &scratchChar;
    // A level starts from the one above it, except in half and quarter body and centred title.
    if (kept && level > 0 && textType != 6 && textType != 7 && textType != 8) {
      *para = paras[level - 1];
      *character = chars[level - 1];
    }
    // The parsers never return more than the bytes they were given, so at cannot pass the end and
    // the subtraction cannot wrap.
    if (at < view.Size()) at += ParseTxMasterStyleParaProps(body + at, static_cast<uint32_t>(view.Size() - at), para);
    if (at < view.Size()) at += ParseTxMasterStyleCharProps(body + at, static_cast<uint32_t>(view.Size() - at), character);
  }
  return at;
}

// Unlike the plain style body, a count above five rejects the whole body and leaves the levels
// untouched. Levels do not inherit from the one above here.
void DecodeTxMasterStyle9Body(const uint8_t* body, uint32_t size, PowerPointExtendedParaFormat levels[kMasterStyleLevels]) {
  FieldCursor c(body, size);
  uint16_t count = 0;
  if (!c.U16(&count) || count < 1 || count > kMasterStyleLevels) return;
  for (uint16_t level = 0; level < count && c.Remains(); ++level) {
    PowerPointExtendedParaFormat& f = levels[level];
    uint32_t mask = 0;
    if (!c.U32(&mask)) return;
    Take(mask, 0x800000, kExtPictureBullet, &f.flags, [&] {
      uint16_t index = 0;
      if (!c.U16(&index)) return false;
      // Read as signed, so a stored 0xFFFF becomes -1.
      f.pictureBullet = static_cast<int16_t>(index);
      return true;
    });
    Take(mask, 0x1000000, kExtNumbering, &f.flags, [&] { return c.U32(&f.numbering); });
    if ((mask & 0x2000000) != 0 && Field16(&c, &f.startNumber)) {
      f.flags |= kExtStartNumber;
      // A start number of 0 cancels the picture bullet, whether it was read just above or was
      // already in the level.
      if (f.startNumber == 0) {
        f.flags &= ~kExtPictureBullet;
        f.pictureBullet = 0;
      }
    }
    // The result can be ignored: a failed skip makes Remains false and ends the loop.
    c.Skip(4);
  }
}

// Load clears levels only when an atom's position differs from the recorded one. If the stream
// changes and an atom keeps its offset, new values would be laid over old ones unless this is
// called first.
void PptMasterStyleCache::Reset() {
  std::memset(paras, 0, sizeof paras);
  std::memset(chars, 0, sizeof chars);
  std::memset(extendedLevels, 0, sizeof extendedLevels);
  loadedStyle = 0;
  loadedExtended = 0;
}

BrmResult PptMasterStyleCache::ParseStyleAtom(VFile* stream, uint32_t offset, uint16_t textType) {
  void* body = nullptr;
  uint32_t length = 0;
  const BrmResult rc = ReadRecordData(stream, offset, &body, &length);
  // An empty record succeeds with a null body; the levels then stay as they are.
  if (rc == NO_ERROR && body != nullptr) DecodeTxMasterStyleBody(static_cast<uint8_t*>(body), length, textType, paras, chars);
  std::free(body);
  return rc;
}

BrmResult PptMasterStyleCache::ParseExtendedAtom(VFile* stream, uint32_t offset) {
  void* body = nullptr;
  uint32_t length = 0;
  const BrmResult rc = ReadRecordData(stream, offset, &body, &length);
  if (rc == NO_ERROR && body != nullptr) DecodeTxMasterStyle9Body(static_cast<uint8_t*>(body), length, extendedLevels);
  std::free(body);
  return rc;
}

BrmResult PptMasterStyleCache::Load(VFile* stream, const uint32_t styles[kMasterTextTypes],
                                    const uint32_t extended[kMasterTextTypes], uint16_t textType) {
  if (textType >= kMasterTextTypes) return ssdmErrInvalidStyleIndex;
  const uint32_t style = styles[textType];
  const uint32_t extendedStyle = extended[textType];
  BrmResult rc = NO_ERROR;
  bool ran = false;
  if (extendedStyle != loadedExtended) {
    loadedExtended = 0;
    std::memset(extendedLevels, 0, sizeof extendedLevels);
  }
  if (style != loadedStyle) {
    loadedStyle = 0;
    std::memset(paras, 0, sizeof paras);
    std::memset(chars, 0, sizeof chars);
    // The base has to be in place before the type's own atom is decoded over it. With styles[1] =
    // 100 and styles[7] = 700, type 7 reads the atom at 100, then the one at 700. The recursion is
    // one step deep, since types 0 and 1 have no base.
    if (IsDerivedFromBody(textType) || textType == 6) {
      rc = Load(stream, styles, extended, IsDerivedFromBody(textType) ? 1 : 0);
      ran = true;
    }
  }
  if (style != 0) {
    rc = ParseStyleAtom(stream, style, textType);
    ran = true;
  }
  if (extendedStyle != 0) {
    rc = ParseExtendedAtom(stream, extendedStyle);
    ran = true;
  }
  if (!ran || rc == NO_ERROR) {
    loadedStyle = style;
    loadedExtended = extendedStyle;
  }
  return rc;
}

// The level is copied out because the next request for another text type overwrites the arrays.
// Both indexes are checked before Load, so a bad request does not disturb what is cached.
BrmResult PptMasterStyleCache::GetPara(VFile* stream, const uint32_t styles[kMasterTextTypes],
                                       const uint32_t extended[kMasterTextTypes], uint16_t textType, uint16_t level,
                                       PowerPointParaFormat* out) {
  if (textType >= kMasterTextTypes || level >= kMasterStyleLevels) return ssdmErrInvalidStyleIndex;
  if (out == nullptr) return generalErrNULLPointer;
  const BrmResult rc = Load(stream, styles, extended, textType);
  if (rc == NO_ERROR) *out = paras[level];
  return rc;
}

// Goes through the same Load as GetPara, which fills paragraph, character and extended levels
// together.
BrmResult PptMasterStyleCache::GetChar(VFile* stream, const uint32_t styles[kMasterTextTypes],
                                       const uint32_t extended[kMasterTextTypes], uint16_t textType, uint16_t level,
                                       PowerPointCharFormat* out) {
  if (textType >= kMasterTextTypes || level >= kMasterStyleLevels) return ssdmErrInvalidStyleIndex;
  if (out == nullptr) return generalErrNULLPointer;
  const BrmResult rc = Load(stream, styles, extended, textType);
  if (rc == NO_ERROR) *out = chars[level];
  return rc;
}

BrmResult PptMasterStyleCache::GetExtended(VFile* stream, const uint32_t styles[kMasterTextTypes],
                                           const uint32_t extended[kMasterTextTypes], uint16_t textType,
                                           uint16_t level, PowerPointExtendedParaFormat* out) {
  if (textType >= kMasterTextTypes || level >= kMasterStyleLevels) return ssdmErrInvalidStyleIndex;
  if (out == nullptr) return generalErrNULLPointer;
  const BrmResult rc = Load(stream, styles, extended, textType);
  if (rc == NO_ERROR) *out = extendedLevels[level];
  return rc;
}

}  // namespace lanternarium
