// A sized font: its size, bold, italic and width settings, its vertical metrics, and one character
// at a time rendered as a gray map (DBrmGrayMap). Reference counted; it ends at its last release.
#pragma once

#include "platform/core/ResultCodes.h"

class VString;

class IBrmFont {
 public:
  virtual BrmResult AddRefFont() = 0;
  virtual BrmResult ReleaseFont() = 0;
  // A new Windows-1252 string that the caller deletes.
  virtual BrmResult GetName(VString** name) = 0;
  virtual BrmResult GetIsScalable(bool* scalable) = 0;
  virtual BrmResult GetAscent(unsigned short* ascent) = 0;
  virtual BrmResult GetDescent(unsigned short* descent) = 0;
  // Line height in pixels, always more than the size in points.
  virtual BrmResult GetAdvanceVert(unsigned short* advance) = 0;
  virtual BrmResult SetSize(short points) = 0;
  virtual BrmResult GetSize(short* points) = 0;
  virtual BrmResult SetSizeInTwips(int twips) = 0;
  virtual BrmResult GetSizeInTwips(int* twips) = 0;
  virtual BrmResult SetBold(bool bold) = 0;
  virtual BrmResult GetBold(bool* bold) = 0;
  virtual BrmResult SetItalics(bool italic) = 0;
  virtual BrmResult GetItalics(bool* italic) = 0;
  virtual BrmResult SetHorizontalScaleFactor(float factor) = 0;
  virtual BrmResult GetHorizontalScaleFactor(float* factor) = 0;
  virtual bool RendersViaGrayMap() = 0;
  virtual BrmResult RenderUnicodeChar(unsigned short character, bool draw, void** out) = 0;
  // The map is a DBrmGrayMap; every map handed out goes back once through FreeGrayMap.
  virtual BrmResult GetGrayMap(unsigned short character, void** map) = 0;
  virtual BrmResult FreeGrayMap(void** map) = 0;

 protected:
  // Fonts end through ReleaseFont, never through delete on the interface.
  ~IBrmFont() = default;
};
