/*
 * Loads font faces through FreeType, keeps one of them current and renders its characters into
 * 4-bit gray maps. A face is shared by the users that load the same path and face index, and is
 * addressed by a distinct name handed out at load time. The working order is Open, LoadFont,
 * SelectFont and SetScale, then GetGrayMap. Scale and emboldening belong to the scaler, not to a
 * face, so they carry over when another face is selected. Operations record their outcome in
 * status, which is how the cause of a null gray map can be learned.
 */
#include "platform/fonts/DOutlineFontScaler.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fonts/DBrmGrayMap.h"
#include "platform/fonts/FontNameText.h"

namespace {

// The gray-map record counts its columns, rows and row bytes in 16 bits; beyond that, and beyond
// this many coverage bytes, a glyph is refused rather than rendered.
constexpr long kMaxGlyphSide = 0x7FFF;
constexpr long kMaxGlyphBytes = 16L * 1024 * 1024;
// The upper bits of a FreeType face index choose named instances: only plain faces are ours.
constexpr uint32_t kMaxFaceIndex = 0xFFFF;
constexpr size_t kFullNameCapacity = sizeof(DOutlineFontMetrics::fullName);

// Needed for values such as the unsigned Windows ascent, which can reach 65535 and is held to
// 32767 here.
int16_t ClampToInt16(long value) {
  if (value > 0x7FFF) return 0x7FFF;
  if (value < -0x8000) return -0x8000;
  return static_cast<int16_t>(value);
}

int32_t ClampToInt32(long long value) {
  if (value > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  if (value < -0x80000000LL) return static_cast<int32_t>(-0x80000000LL);
  return static_cast<int32_t>(value);
}

// A name-table string as 8-bit text: UTF-16BE for the Windows and Unicode platforms, bytes as
// they stand otherwise; characters beyond one byte become an underscore.
void DecodeSfntName(const FT_SfntName& entry, char* out, size_t capacity) {
  bool wide = entry.platform_id == TT_PLATFORM_MICROSOFT || entry.platform_id == TT_PLATFORM_APPLE_UNICODE;
  size_t length = 0;
  size_t step = wide ? 2 : 1;
  // Stops one short of the capacity to leave room for the terminator, and skips an odd last byte
  // of a two-byte string.
  for (size_t i = 0; i + step <= entry.string_len && length + 1 < capacity; i += step) {
    unsigned unit = wide ? (static_cast<unsigned>(entry.string[i]) << 8) | entry.string[i + 1]
                         : entry.string[i];
    if (unit == 0) break;
    // Bytes 0x00 0x41 give "A"; 0x20 0x19, a curly apostrophe, gives an underscore.
    out[length++] = unit < 0x100 ? static_cast<char>(unit) : '_';
  }
  out[length] = '\0';
}

// The English full name: Windows US English first, then Macintosh Roman English, then any
// Windows full name, then the family and style names FreeType found.
void ReadFullName(FT_Face face, char* out, size_t capacity) {
  out[0] = '\0';
  int best = 0;
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName entry;
    if (FT_Get_Sfnt_Name(face, i, &entry) != 0 || entry.name_id != TT_NAME_ID_FULL_NAME) continue;
    // Rank 0 can never beat the starting best of 0, so records of other platforms or Macintosh
    // languages are ignored.
    int rank = 0;
    if (entry.platform_id == TT_PLATFORM_MICROSOFT && entry.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES) {
      rank = 3;
    } else if (entry.platform_id == TT_PLATFORM_MACINTOSH && entry.encoding_id == TT_MAC_ID_ROMAN &&
               entry.language_id == TT_MAC_LANGID_ENGLISH) {
      rank = 2;
    } else if (entry.platform_id == TT_PLATFORM_MICROSOFT) {
      rank = 1;
    }
    // The strict comparison keeps the first record of a given rank.
    if (rank > best) {
      DecodeSfntName(entry, out, capacity);
      best = rank;
    }
  }
  // The fallback below also runs when the chosen record decoded to an empty string.
  if (out[0] != '\0') return;
  const char* family = face->family_name != nullptr ? face->family_name : "";
  const char* style = face->style_name != nullptr ? face->style_name : "";
  // "Regular" is left out, but other styles stay in the name: DFontZIzuz looks for "bold" and
  // "italic" there to decide what it must synthesise.
  if (style[0] != '\0' && strcmp(style, "Regular") != 0) {
    snprintf(out, capacity, "%s %s", family, style);
  } else {
    BrmCopyFontText(out, capacity, family);
  }
}

}  // namespace

DOutlineFontScaler::DOutlineFontScaler()
    : references(1),
      status(NO_ERROR),
      library(nullptr),
      current(nullptr),
      currentOwner(nullptr),
      scaleSet(false),
      scaleXX(0),
      scaleXY(0),
      scaleYX(0),
      scaleYY(0),
      emboldening(0) {}

DOutlineFontScaler::~DOutlineFontScaler() { Close(); }

void DOutlineFontScaler::Release() {
  if (--references == 0) delete this;
}

BrmResult DOutlineFontScaler::Open(uint32_t heapSize) {
  // The heap size is only checked for zero; FreeType allocates through its own default memory
  // functions.
  if (heapSize == 0) return status = generalErrInvalidParameter;
  if (library != nullptr) return status = NO_ERROR;
  FT_Library opened = nullptr;
  if (FT_Init_FreeType(&opened) != 0) return status = fontErrInitError;
  library = opened;
  return status = NO_ERROR;
}

BrmResult DOutlineFontScaler::Close() {
  uint32_t count = faces.GetCount();
  // Faces go before the library, because FT_Done_FreeType destroys any face still open and a later
  // FT_Done_Face would touch freed memory. User counts are ignored: fonts that still hold a name
  // get generalErrItemNotFound from SelectFont afterwards.
  for (uint32_t i = 0; i < count; ++i) {
    LoadedFace* face = nullptr;
    if (faces.GetItem(i, &face) != NO_ERROR || face == nullptr) continue;
    FT_Done_Face(face->face);
    delete face;
  }
  faces.Clear();
  current = nullptr;
  currentOwner = nullptr;
  if (library != nullptr) FT_Done_FreeType(library);
  library = nullptr;
  return status = NO_ERROR;
}

BrmResult DOutlineFontScaler::FindFace(const char* name, uint32_t* index, LoadedFace** face) const {
  uint32_t count = faces.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    LoadedFace* candidate = nullptr;
    BrmResult result = faces.GetItem(i, &candidate);
    if (result != NO_ERROR) return result;
    // The comparison is exact, including case; the outputs are written only on a match.
    if (strcmp(candidate->name, name) == 0) {
      *index = i;
      *face = candidate;
      return NO_ERROR;
    }
  }
  return generalErrItemNotFound;
}

DOutlineFontScaler::LoadedFace* DOutlineFontScaler::FindFaceByFile(const char* path,
                                                                   uint32_t faceIndex) const {
  uint32_t count = faces.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    LoadedFace* const* candidate = faces.ElementAt(i);
    if (candidate == nullptr) return nullptr;
    // Paths are compared as text, so two spellings of one file load it twice and the second copy
    // gets a "#2" name.
    if ((*candidate)->faceIndex == faceIndex && strcmp((*candidate)->path, path) == 0) return *candidate;
  }
  return nullptr;
}

bool DOutlineFontScaler::IsNameInUse(const char* name) const {
  uint32_t index = 0;
  LoadedFace* face = nullptr;
  return FindFace(name, &index, &face) == NO_ERROR;
}

// The face's full name ("Font" when it has none), followed by "#2", "#3" ... when another loaded
// face already uses it.
BrmResult DOutlineFontScaler::MakeDistinctName(FT_Face face, char* out) const {
  char base[kFullNameCapacity];
  ReadFullName(face, base, sizeof base);
  if (base[0] == '\0') BrmCopyFontText(base, sizeof base, "Font");
  BrmCopyFontText(out, kNameCapacity, base);
  for (uint32_t n = 2; IsNameInUse(out); ++n) {
    // With two faces loaded, the base name, "#2" and "#3" are three candidates for at most two
    // taken names, so one is free. The error is reached only when candidates coincide, as when a
    // long base leaves no room for the suffix.
    if (n > faces.GetCount() + 1) return generalErrUnknownError;
    snprintf(out, kNameCapacity, "%s#%u", base, n);
  }
  return NO_ERROR;
}

BrmResult DOutlineFontScaler::LoadFont(const char* path, uint32_t faceIndex, uint32_t nameCapacity,
                                       char* name) {
  if (path == nullptr || name == nullptr || faceIndex > kMaxFaceIndex) {
    return status = generalErrInvalidParameter;
  }
  // A long path is refused rather than cut, since the stored path identifies the face for later
  // loads. strnlen stops reading just past the limit.
  if (strnlen(path, kMaxPathLength + 1) > kMaxPathLength) return status = generalErrInvalidParameter;
  if (library == nullptr) return status = fontErrInitError;
  LoadedFace* loaded = FindFaceByFile(path, faceIndex);
  if (loaded == nullptr) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, static_cast<FT_Long>(faceIndex), &face) != 0) {
      return status = fontErrFontLoadFailed;
    }
    // Bitmap-only faces cannot be scaled, and a face without units per em cannot be measured.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
      FT_Done_Face(face);
      return status = fontErrFontLoadFailed;
    }
    loaded = new (std::nothrow) LoadedFace{};
    if (loaded == nullptr) {
      FT_Done_Face(face);
      return status = generalErrMemoryError;
    }
    BrmCopyFontText(loaded->path, sizeof loaded->path, path);
    loaded->faceIndex = faceIndex;
    loaded->face = face;
    // The name is chosen before the entry joins the list, so a face cannot collide with itself.
    BrmResult result = MakeDistinctName(face, loaded->name);
    if (result == NO_ERROR) result = faces.AddItem(loaded);
    if (result != NO_ERROR) {
      FT_Done_Face(face);
      delete loaded;
      return status = result;
    }
  }
  if (strlen(loaded->name) >= nameCapacity) {
    // A face loaded just now has no users and is unloaded again; one that others already use
    // stays.
    if (loaded->users == 0) DeleteFont(loaded->name);
    return status = generalErrBufferTooSmall;
  }
  // Counted only once nothing can fail any more, so each successful LoadFont needs one DeleteFont.
  ++loaded->users;
  BrmCopyFontText(name, nameCapacity, loaded->name);
  return status = NO_ERROR;
}

BrmResult DOutlineFontScaler::DeleteFont(const char* name) {
  if (name == nullptr) return status = generalErrInvalidParameter;
  uint32_t index = 0;
  LoadedFace* face = nullptr;
  BrmResult result = FindFace(name, &index, &face);
  if (result != NO_ERROR) return status = result;
  // Unloading the current face, even one that other users keep, makes every font push its
  // settings again before it next draws.
  if (face == current) {
    current = nullptr;
    currentOwner = nullptr;
  }
  if (face->users > 1) {
    --face->users;
    return status = NO_ERROR;
  }
  // The entry leaves the list before its memory is freed; if removal fails, the face stays valid
  // and findable.
  result = faces.DeleteItem(index);
  if (result != NO_ERROR) return status = result;
  FT_Done_Face(face->face);
  delete face;
  return status = NO_ERROR;
}

BrmResult DOutlineFontScaler::SelectFont(const char* name) {
  if (name == nullptr) return status = generalErrInvalidParameter;
  uint32_t index = 0;
  LoadedFace* face = nullptr;
  BrmResult result = FindFace(name, &index, &face);
  if (result != NO_ERROR) return status = result;
  current = face;
  // The font that selects a face claims it only after pushing its other settings, so until then no
  // font may assume that the scaler matches it.
  currentOwner = nullptr;
  // FreeType keeps size and transform per face, so the last scale is applied to the newly selected
  // one.
  return status = scaleSet ? ApplyScale() : NO_ERROR;
}

BrmResult DOutlineFontScaler::GetFontMetrics(DOutlineFontMetrics* metrics) {
  if (metrics == nullptr) return status = generalErrInvalidParameter;
  if (current == nullptr) return status = fontErrNoActiveFont;
  FT_Face face = current->face;
  *metrics = DOutlineFontMetrics{};
  metrics->unitsPerEm = face->units_per_EM;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF; the general face metrics serve
  // instead.
  if (os2 != nullptr && os2->version != 0xFFFF) {
    metrics->ascent = ClampToInt16(os2->usWinAscent);
    metrics->descent = ClampToInt16(os2->usWinDescent);
    metrics->lineGap = static_cast<uint16_t>(os2->sTypoLineGap > 0 ? os2->sTypoLineGap : 0);
  } else {
    metrics->ascent = ClampToInt16(face->ascender);
    // FreeType's descender is negative below the baseline, while descent here is positive like the
    // Windows value.
    metrics->descent = ClampToInt16(-static_cast<long>(face->descender));
    // Height 2355, ascender 1854 and descender -434 leave a gap of 67; a negative gap becomes 0.
    long gap = static_cast<long>(face->height) - face->ascender + face->descender;
    metrics->lineGap = static_cast<uint16_t>(gap > 0 && gap <= 0xFFFF ? gap : 0);
  }
  // The first map is reported so that a caller can fall back to it when the map it prefers is
  // absent.
  if (face->num_charmaps > 0 && face->charmaps[0] != nullptr) {
    metrics->cmapPlatform = face->charmaps[0]->platform_id;
    metrics->cmapEncoding = face->charmaps[0]->encoding_id;
  }
  metrics->numFonts = face->num_faces > 0 ? static_cast<uint32_t>(face->num_faces) : 0;
  ReadFullName(face, metrics->fullName, sizeof metrics->fullName);
  return status = NO_ERROR;
}

BrmResult DOutlineFontScaler::SetCharMap(uint16_t platform, uint16_t encoding) {
  if (current == nullptr) return status = fontErrNoActiveFont;
  FT_Face face = current->face;
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap map = face->charmaps[i];
    if (map->platform_id == platform && map->encoding_id == encoding) {
      return status = FT_Set_Charmap(face, map) == 0 ? NO_ERROR : fontErrFontMapFailed;
    }
  }
  // Without a match, the character map that was active stays active.
  return status = fontErrFontMapFailed;
}

BrmResult DOutlineFontScaler::SetScale(int32_t xx, int32_t xy, int32_t yx, int32_t yy) {
  // Both sizes are divisors in ApplyScale, so zero must not get through.
  if (xx <= 0 || yy <= 0) return status = generalErrInvalidParameter;
  scaleSet = true;
  scaleXX = xx;
  scaleXY = xy;
  scaleYX = yx;
  scaleYY = yy;
  // A scale set with no current face is kept and applied by the next SelectFont.
  return status = current != nullptr ? ApplyScale() : NO_ERROR;
}

// FreeType sizes the face to the horizontal and vertical sizes (so that hinting works at the real
// pixel size) and the remaining shear goes into the face's transform.
BrmResult DOutlineFontScaler::ApplyScale() {
  FT_Face face = current->face;
  // Turns 16.16 into FreeType's 26.6 with rounding: 10 points, 0xA0000, becomes 640.
  FT_F26Dot6 width = (static_cast<FT_F26Dot6>(scaleXX) + 512) >> 10;
  FT_F26Dot6 height = (static_cast<FT_F26Dot6>(scaleYY) + 512) >> 10;
  // At 72 dots per inch one point is one pixel, so sizes in points are also pixel sizes.
  if (FT_Set_Char_Size(face, width, height, 72, 72) != 0) return fontErrFontLoadFailed;
  FT_Matrix matrix;
  matrix.xx = 0x10000;
  // The face is already sized when the transform acts, so the shear is taken relative to the
  // vertical size: 0x50000 over 0xA0000 gives 0x8000, half a pixel sideways per pixel of height.
  matrix.xy = FT_DivFix(scaleXY, scaleYY);
  matrix.yx = FT_DivFix(scaleYX, scaleXX);
  matrix.yy = 0x10000;
  // The transform stays on the face, so it is set even without shear; otherwise a plain font
  // sharing the face would keep the slant of an italic one.
  FT_Set_Transform(face, &matrix, nullptr);
  return NO_ERROR;
}

BrmResult DOutlineFontScaler::SetEmboldening(uint32_t strength) {
  // Takes effect when a glyph is rendered, not here, so it needs no current face.
  emboldening = strength;
  return status = NO_ERROR;
}

DBrmGrayMap* DOutlineFontScaler::GetGrayMap(unsigned short character) {
  if (current == nullptr || !scaleSet) {
    status = fontErrNoActiveFont;
    return nullptr;
  }
  FT_Face face = current->face;
  // A character the face lacks yields glyph 0, so the face's missing-glyph shape is drawn instead
  // of an error.
  FT_UInt glyph = FT_Get_Char_Index(face, character);
  if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) {
    status = fontErrFontLoadFailed;
    return nullptr;
  }
  FT_GlyphSlot slot = face->glyph;
  // Must be read before rendering, because FT_Render_Glyph changes the slot's format to bitmap.
  bool embedded = slot->format == FT_GLYPH_FORMAT_BITMAP;
  long advanceX = slot->advance.x;
  long advanceY = slot->advance.y;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (emboldening != 0) {
      // The shift by 26 removes the 16 fraction bits of the strength and turns 16.16 into 26.6. At
      // 10 points, 0xA0000 times 0x10A3 gives 41, about 0.64 pixel.
      FT_Pos strength = static_cast<FT_Pos>((static_cast<int64_t>(scaleXX) * emboldening) >> 26);
      // The advance grows with the thickened outline, but a zero advance stays zero so that
      // combining marks do not move the pen.
      if (strength > 0 && FT_Outline_Embolden(&slot->outline, strength) == 0 && advanceX != 0) {
        advanceX += strength;
      }
    }
    FT_BBox box;
    // The control box encloses the whole outline, and two extra pixels allow for partly covered
    // edges. Checking here comes before FreeType allocates the bitmap.
    FT_Outline_Get_CBox(&slot->outline, &box);
    long columns = ((box.xMax - box.xMin) >> 6) + 2;
    long rows = ((box.yMax - box.yMin) >> 6) + 2;
    // The side checks run first and keep the product within 32 bits.
    if (columns > kMaxGlyphSide || rows > kMaxGlyphSide || columns * rows > kMaxGlyphBytes) {
      status = fontErrFontLoadFailed;
      return nullptr;
    }
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    status = fontErrFontLoadFailed;
    return nullptr;
  }
  DBrmGrayMap* map = PackBitmap(embedded, advanceX, advanceY);
  status = map != nullptr ? NO_ERROR : fontErrFontLoadFailed;
  return map;
}

// Packs the slot's 8-bit (or 1-bit) coverage into 4 bits a pixel, even column in the high nibble.
DBrmGrayMap* DOutlineFontScaler::PackBitmap(bool embedded, long advanceX, long advanceY) const {
  const FT_GlyphSlot slot = current->face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
  bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  // An empty bitmap, such as a space, passes in any pixel mode and yields a map with just its
  // metrics.
  if (!gray && !mono && bitmap.rows > 0 && bitmap.width > 0) return nullptr;
  long width = static_cast<long>(bitmap.width);
  long rows = static_cast<long>(bitmap.rows);
  if (width > kMaxGlyphSide || rows > kMaxGlyphSide) return nullptr;
  // Two pixels share a byte and an odd width rounds up: 7 pixels take 4 bytes.
  long bytesPerRow = (width + 1) / 2;
  size_t pixelBytes = static_cast<size_t>(bytesPerRow) * static_cast<size_t>(rows);
  size_t total = kBrmGrayMapHeaderSize + pixelBytes;
  // The block is at least as big as the structure, so a map with few or no pixels can still be
  // accessed as one; the size field leaves this padding out.
  if (total < sizeof(DBrmGrayMap)) total = sizeof(DBrmGrayMap);
  // The zero fill is needed because pixels are merged in with OR, and calloc pairs with the free
  // in FreeGlyph.
  DBrmGrayMap* map = static_cast<DBrmGrayMap*>(calloc(1, total));
  if (map == nullptr) return nullptr;
  map->size = static_cast<int32_t>(kBrmGrayMapHeaderSize + pixelBytes);
  map->left = ClampToInt16(slot->bitmap_left);
  map->top = ClampToInt16(slot->bitmap_top);
  // Rounds 26.6 to whole pixels: an advance of 681 is 10.64 pixels and becomes 11.
  map->advanceX = ClampToInt16((advanceX + 32) >> 6);
  map->advanceY = ClampToInt16((advanceY + 32) >> 6);
  // Multiplying by 1024 turns 26.6 into 16.16 and keeps the fraction: 681 becomes 0xAA400.
  map->advanceXFixed = ClampToInt32(static_cast<long long>(advanceX) * 1024);
  map->advanceYFixed = ClampToInt32(static_cast<long long>(advanceY) * 1024);
  map->width = static_cast<int16_t>(width);
  map->height = static_cast<int16_t>(rows);
  map->bytesPerRow = static_cast<int16_t>(bytesPerRow);
  map->embedded = embedded ? 1 : 0;
  uint8_t* out = map->Pixels();
  long pitch = bitmap.pitch;
  for (long y = 0; y < rows; ++y) {
    // A negative pitch means that the bottom row comes first in memory; of 10 rows, the top output
    // row is then read from row 9.
    long sourceRow = pitch >= 0 ? y : rows - 1 - y;
    const unsigned char* source = bitmap.buffer + sourceRow * (pitch >= 0 ? pitch : -pitch);
    uint8_t* target = out + y * bytesPerRow;
    for (long x = 0; x < width; ++x) {
      // One-bit rows store the leftmost pixel in the highest bit; a set bit counts as full
      // coverage, 255.
      unsigned coverage = gray ? source[x] : ((source[x / 8] >> (7 - x % 8)) & 1) * 255u;
      unsigned sample = coverage >> 4;
      // Coverages 255 and 200 become 15 and 12, packed as 0xFC.
      target[x / 2] = static_cast<uint8_t>(target[x / 2] | (x % 2 == 0 ? sample << 4 : sample));
    }
  }
  return map;
}

BrmResult DOutlineFontScaler::FreeGlyph(DBrmGrayMap* map) {
  // A map holds no link to its face, so it can be freed after the face was unloaded; null is
  // accepted.
  free(map);
  return status = NO_ERROR;
}
