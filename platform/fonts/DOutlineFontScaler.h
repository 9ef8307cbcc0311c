// The outline font scaler behind the font manager: a small adapter over FreeType.
//
// It keeps faces loaded under names, one current face, and the scale, emboldening and character
// map that the fonts push into it before they measure or render. Faces are counted: loading a face
// that is already loaded hands out the same name, and the face goes when its last user unloads it.
// The manager and every font it made share one scaler and each hold a reference, so a font released
// after its manager meets a closed scaler rather than freed memory.
#pragma once

#include <cstdint>

#include "platform/core/DList.h"
#include "platform/core/ResultCodes.h"

struct DBrmGrayMap;
struct FT_LibraryRec_;
struct FT_FaceRec_;

// What the scaler reports of its current face, in font units.
struct DOutlineFontMetrics {
  uint16_t unitsPerEm;
  int16_t ascent;   // the Windows ascent when the face has one
  int16_t descent;  // positive
  uint16_t lineGap;
  uint16_t cmapPlatform;  // of the face's first character map
  uint16_t cmapEncoding;
  uint32_t numFonts;  // faces in the file: more than one for a collection
  char fullName[50];  // the English full name, 8-bit, at most 49 characters
};

class DOutlineFontScaler {
 public:
  // Longest file path (without the terminator) and longest loaded-face name buffer.
  static constexpr uint32_t kMaxPathLength = 255;
  static constexpr uint32_t kNameCapacity = 64;

  DOutlineFontScaler();
  DOutlineFontScaler(const DOutlineFontScaler&) = delete;
  DOutlineFontScaler& operator=(const DOutlineFontScaler&) = delete;

  // The heap size is the budget the font code was sized for; FreeType allocates on its own.
  BrmResult Open(uint32_t heapSize);
  BrmResult GetErrorStatus() const { return status; }
  // Unloads every face and shuts FreeType down; the scaler can be opened again.
  BrmResult Close();
  void AddRef() { ++references; }
  // The scaler deletes itself with its last reference (it starts with one).
  void Release();

  // Loads face faceIndex of a font file and writes the name it is loaded under (distinct per face)
  // into name, which holds nameCapacity bytes with the terminator.
  BrmResult LoadFont(const char* path, uint32_t faceIndex, uint32_t nameCapacity, char* name);
  BrmResult DeleteFont(const char* name);
  BrmResult SelectFont(const char* name);
  bool HasCurrentFont() const { return current != nullptr; }
  BrmResult GetFontMetrics(DOutlineFontMetrics* metrics);
  BrmResult SetCharMap(uint16_t platform, uint16_t encoding);
  // 16.16 points at 72 dots per inch: a point (x, y) of the em square goes to
  // (xx * x + xy * y, yx * x + yy * y) pixels. xx and yy must be positive.
  BrmResult SetScale(int32_t xx, int32_t xy, int32_t yx, int32_t yy);
  // Synthetic bold: the outline grows by strength / 65536 of the horizontal size; 0 turns it off.
  BrmResult SetEmboldening(uint32_t strength);
  // The character's gray map at the current settings, or null; give it back with FreeGlyph.
  DBrmGrayMap* GetGrayMap(unsigned short character);
  BrmResult FreeGlyph(DBrmGrayMap* map);

  // The font whose settings are in the scaler now; selecting or unloading a face forgets it.
  const void* GetCurrentOwner() const { return currentOwner; }
  void SetCurrentOwner(const void* owner) { currentOwner = owner; }

 private:
  struct LoadedFace {
    char name[kNameCapacity];
    char path[kMaxPathLength + 1];
    uint32_t faceIndex;
    FT_FaceRec_* face;
    uint32_t users;
  };

  ~DOutlineFontScaler();
  BrmResult FindFace(const char* name, uint32_t* index, LoadedFace** face) const;
  LoadedFace* FindFaceByFile(const char* path, uint32_t faceIndex) const;
  bool IsNameInUse(const char* name) const;
  BrmResult MakeDistinctName(FT_FaceRec_* face, char* out) const;
  BrmResult ApplyScale();
  DBrmGrayMap* PackBitmap(bool embedded, long advanceX, long advanceY) const;

  int32_t references;
  BrmResult status;
  FT_LibraryRec_* library;
  DList<LoadedFace*> faces;
  LoadedFace* current;
  const void* currentOwner;
  bool scaleSet;
  int32_t scaleXX;
  int32_t scaleXY;
  int32_t scaleYX;
  int32_t scaleYY;
  uint32_t emboldening;
};
