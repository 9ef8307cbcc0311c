/*
 * Holds the settings of one font and turns them into scaler calls just before they are needed.
 * Setters record a value and mark the font dirty. Measuring and drawing first go through
 * SetFontAsPerCurrState, which pushes face, boldness, scale and character map into the shared
 * scaler and reads the metrics back. The order is Init, then a size, then measuring or drawing:
 * size starts at zero, and the scaler refuses a zero scale.
 */
#include "platform/fonts/DFontZIzuz.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/core/VString.h"
#include "platform/fonts/DBrmGrayMap.h"
#include "platform/fonts/DOutlineFontScaler.h"
#include "platform/fonts/FontNameText.h"

namespace {

constexpr int32_t kMinSize = 0x20000;           // 2.0 points
constexpr int32_t kMinHorizontalSize = 0x40000;  // 4.0 points
constexpr int32_t kItalicSlant = 0x50000;
constexpr uint32_t kBoldStrength = 0x10A3;
constexpr int kTwipsPerPoint = 20;
// The largest size a 16.16 field holds, in twips.
constexpr int kMaxTwips = 32768 * kTwipsPerPoint;

struct MetricsCorrection {
  const char* name;
  int16_t ascentFound;
  int16_t ascent;
  int16_t descent;
  uint16_t lineGap;
};

// Values are in font units. A row applies only while the reported ascent equals ascentFound, so
// the same family with other metrics is left alone.
constexpr MetricsCorrection kCorrections[] = {
    {"Albany MT", 2144, 1854, 434, 307},
    {"Thorndale MT", 2101, 1825, 443, 307},
    {"Cumberland MT", 2062, 1776, 512, 307},
};

}  // namespace

DFontZIzuz::DFontZIzuz()
    : references(1),
      scaler(nullptr),
      metrics(nullptr),
      size(0),
      bold(false),
      italic(false),
      faceBold(false),
      faceItalic(false),
      scalerName(nullptr),
      dirty(true),
      horizontalScale(1.0f),
      faceLoaded(false) {}

DFontZIzuz::~DFontZIzuz() {
  if (scaler != nullptr) {
    // The face is given up while the scaler reference is still held, since Release may destroy the
    // scaler. faceLoaded keeps a font whose LoadFont failed from dropping a face it never
    // acquired.
    if (faceLoaded) scaler->DeleteFont(scalerName);
    // Ownership is decided by comparing addresses, so a stale owner could match a new font
    // allocated at the same address.
    if (scaler->GetCurrentOwner() == this) scaler->SetCurrentOwner(nullptr);
    scaler->Release();
  }
  delete[] scalerName;
  delete metrics;
}

BrmResult DFontZIzuz::Init(DOutlineFontScaler* fontScaler, const char* path, uint32_t faceIndex) {
  if (path == nullptr) return generalErrInvalidParameter;
  // Init gets one attempt: the name buffer stays allocated even when a later step fails, and the
  // destructor cleans up.
  if (scalerName != nullptr) return generalErrInvalidParameter;
  scalerName = new (std::nothrow) char[DOutlineFontScaler::kNameCapacity]();
  if (fontScaler == nullptr || scalerName == nullptr) return generalErrMemoryError;
  scaler = fontScaler;
  scaler->AddRef();
  BrmResult result = scaler->LoadFont(path, faceIndex, DOutlineFontScaler::kNameCapacity, scalerName);
  if (result != NO_ERROR) return result;
  faceLoaded = true;
  // The styles are read from the loaded name, not from style flags in the file, so "Albany MT
  // Bold" counts as bold and gets no synthetic emboldening.
  faceBold = BrmFindFontTextNoCase(scalerName, "bold") >= 0;
  faceItalic = BrmFindFontTextNoCase(scalerName, "italic") >= 0;
  metrics = new (std::nothrow) DOutlineFontMetrics();
  if (metrics == nullptr) return generalErrMemoryError;
  return NO_ERROR;
}

BrmResult DFontZIzuz::AddRefFont() {
  ++references;
  return NO_ERROR;
}

BrmResult DFontZIzuz::Release() {
  if (references <= 0) return NO_ERROR;
  if (--references == 0) delete this;
  return NO_ERROR;
}

BrmResult DFontZIzuz::ReleaseFont() { return Release(); }

int32_t DFontZIzuz::GetHorizontalSizeFixed() const {
  // 12 points (0xC0000) at factor 0.5 gives 0x60000, 6 points; 6 points at 0.5 would give 3 and is
  // raised to 4.
  double horizontal = std::trunc(static_cast<double>(size) * static_cast<double>(horizontalScale));
  // Also catches a factor that is not a number.
  if (!(horizontal >= kMinHorizontalSize)) return kMinHorizontalSize;
  if (horizontal > 0x7FFFFFFF) return 0x7FFFFFFF;
  return static_cast<int32_t>(horizontal);
}

BrmResult DFontZIzuz::SetFontAsPerCurrState() {
  if (scaler == nullptr || !faceLoaded || metrics == nullptr) return fontErrNoActiveFont;
  // All three conditions matter: unchanged settings are of no use once another font has selected
  // its own face or the current face was unloaded.
  if (!dirty && scaler->HasCurrentFont() && scaler->GetCurrentOwner() == this) return NO_ERROR;
  dirty = false;
  BrmResult result = scaler->SelectFont(scalerName);
  // The strength is pushed even when it is 0, because the scaler keeps the value left by the
  // previous font.
  if (result == NO_ERROR) result = scaler->SetEmboldening(bold && !faceBold ? kBoldStrength : 0);
  if (result == NO_ERROR) {
    result = scaler->SetScale(GetHorizontalSizeFixed(), italic && !faceItalic ? kItalicSlant : 0, 0, size);
  }
  if (result == NO_ERROR) result = scaler->GetFontMetrics(metrics);
  if (result != NO_ERROR) return result;
  AdjustFontMetrics(scalerName, metrics);
  // Platform 3, encoding 1 is the Windows Unicode map. Faces without it fall back to their first
  // character map, and a failure there does not stop the font from becoming current.
  if (scaler->SetCharMap(3, 1) != NO_ERROR) {
    scaler->SetCharMap(metrics->cmapPlatform, metrics->cmapEncoding);
  }
  // Ownership is claimed last. SelectFont cleared it, so a failure after the face was selected
  // leaves no owner and the next call pushes everything again, although dirty is already false.
  scaler->SetCurrentOwner(this);
  return NO_ERROR;
}

void DFontZIzuz::AdjustFontMetrics(const char* name, DOutlineFontMetrics* fontMetrics) {
  if (name == nullptr || fontMetrics == nullptr) return;
  for (const MetricsCorrection& correction : kCorrections) {
    // Only the start of the name is compared, so style words and a "#2" suffix still match.
    if (strncmp(name, correction.name, strlen(correction.name)) != 0) continue;
    if (fontMetrics->ascent != correction.ascentFound) continue;
    fontMetrics->ascent = correction.ascent;
    fontMetrics->descent = correction.descent;
    fontMetrics->lineGap = correction.lineGap;
  }
}

uint32_t DFontZIzuz::RoundedPoints() const {
  // Half a point rounds up: 10.5 points (0xA8000) becomes 11.
  uint32_t whole = static_cast<uint32_t>(size) >> 16;
  return whole + ((size & 0xFFFF) >= 0x8000 ? 1 : 0);
}

// p times units divided by units per em, rounded up, held to 16 bits.
BrmResult DFontZIzuz::ScaleFontUnits(int32_t units, unsigned* pixels) const {
  if (metrics->unitsPerEm == 0) return fontErrNoActiveFont;
  // For 12 points, 1854 units and 2048 units per em, 22248 / 2048 is 10.86 and becomes 11.
  // Negative units count as zero.
  uint64_t numerator = static_cast<uint64_t>(RoundedPoints()) * static_cast<uint64_t>(units > 0 ? units : 0);
  uint64_t quotient = (numerator + metrics->unitsPerEm - 1) / metrics->unitsPerEm;
  *pixels = quotient > 0xFFFF ? 0xFFFF : static_cast<unsigned>(quotient);
  return NO_ERROR;
}

BrmResult DFontZIzuz::GetAscent(unsigned short* ascent) {
  if (ascent == nullptr) return generalErrInvalidParameter;
  BrmResult result = SetFontAsPerCurrState();
  if (result != NO_ERROR) return result;
  unsigned pixels = 0;
  result = ScaleFontUnits(metrics->ascent, &pixels);
  if (result == NO_ERROR) *ascent = static_cast<unsigned short>(pixels);
  return result;
}

BrmResult DFontZIzuz::GetDescent(unsigned short* descent) {
  if (descent == nullptr) return generalErrInvalidParameter;
  BrmResult result = SetFontAsPerCurrState();
  if (result != NO_ERROR) return result;
  unsigned pixels = 0;
  result = ScaleFontUnits(metrics->descent, &pixels);
  if (result == NO_ERROR) *descent = static_cast<unsigned short>(pixels);
  return result;
}

BrmResult DFontZIzuz::GetAdvanceVert(unsigned short* advance) {
  if (advance == nullptr) return generalErrInvalidParameter;
  BrmResult result = SetFontAsPerCurrState();
  if (result != NO_ERROR) return result;
  int32_t ascent = metrics->ascent > 0 ? metrics->ascent : 0;
  int32_t descent = metrics->descent > 0 ? metrics->descent : 0;
  unsigned pixels = 0;
  result = ScaleFontUnits(ascent + descent + metrics->lineGap, &pixels);
  if (result != NO_ERROR) return result;
  unsigned points = RoundedPoints();
  // The line advance is at least one more than the point size: a face whose sum equals its units
  // per em gives 12 at 12 points and is raised to 13.
  if (pixels <= points) pixels = points + 1;
  *advance = static_cast<unsigned short>(pixels > 0xFFFF ? 0xFFFF : pixels);
  return NO_ERROR;
}

BrmResult DFontZIzuz::SetSizeInPointsFixed(int newSize) {
  if (newSize < kMinSize) newSize = kMinSize;
  // Below 4 points a narrowing factor is dropped for good; growing the font later does not bring
  // it back.
  if (newSize < kMinHorizontalSize && horizontalScale < 1.0f) {
    horizontalScale = 1.0f;
    dirty = true;
  }
  if (newSize != size) {
    size = newSize;
    dirty = true;
  }
  return NO_ERROR;
}

BrmResult DFontZIzuz::SetSize(short points) { return SetSizeInPointsFixed(points * 65536); }

BrmResult DFontZIzuz::SetSizeInTwips(int twips) {
  if (twips <= 0) return SetSizeInPointsFixed(0);
  if (twips >= kMaxTwips) return SetSizeInPointsFixed(0x7FFFFFFF);
  float points = static_cast<float>(twips) / static_cast<float>(kTwipsPerPoint);
  float whole = std::trunc(points);
  // Whole points and fraction are converted separately: 250 twips is 12.5 points, so 12 * 65536 +
  // 32768 = 0xC8000.
  int32_t fixed = static_cast<int32_t>(whole) * 65536 + static_cast<int32_t>((points - whole) * 65536.0f);
  return SetSizeInPointsFixed(fixed);
}

BrmResult DFontZIzuz::GetSize(short* points) {
  if (points == nullptr) return generalErrInvalidParameter;
  uint32_t rounded = RoundedPoints();
  *points = static_cast<short>(rounded > 0x7FFF ? 0x7FFF : rounded);
  return NO_ERROR;
}

BrmResult DFontZIzuz::GetSizeInTwips(int* twips) {
  if (twips == nullptr) return generalErrInvalidParameter;
  int32_t whole = size >> 16;
  int32_t fraction = size & 0xFFFF;
  *twips = whole * kTwipsPerPoint + fraction * kTwipsPerPoint / 65536;
  return NO_ERROR;
}

BrmResult DFontZIzuz::SetBold(bool value) {
  if (value != bold) {
    bold = value;
    dirty = true;
  }
  return NO_ERROR;
}

BrmResult DFontZIzuz::GetBold(bool* value) {
  if (value == nullptr) return generalErrInvalidParameter;
  *value = bold;
  return NO_ERROR;
}

BrmResult DFontZIzuz::SetItalics(bool value) {
  if (value != italic) {
    italic = value;
    dirty = true;
  }
  return NO_ERROR;
}

BrmResult DFontZIzuz::GetItalics(bool* value) {
  if (value == nullptr) return generalErrInvalidParameter;
  *value = italic;
  return NO_ERROR;
}

BrmResult DFontZIzuz::SetHorizontalScaleFactor(float factor) {
  // Size is zero until it is first set, so a factor below 1 has to be set after the size or it
  // becomes 1.
  if (size < kMinHorizontalSize && factor < 1.0f) factor = 1.0f;
  if (factor != horizontalScale) {
    horizontalScale = factor;
    dirty = true;
  }
  return NO_ERROR;
}

BrmResult DFontZIzuz::GetHorizontalScaleFactor(float* factor) {
  if (factor == nullptr) return generalErrInvalidParameter;
  *factor = horizontalScale;
  return NO_ERROR;
}

BrmResult DFontZIzuz::GetName(VString** name) {
  if (name == nullptr) return generalErrInvalidParameter;
  if (scalerName == nullptr) return fontErrNoActiveFont;
  VString* text = new (std::nothrow) VString();
  if (text == nullptr) return generalErrMemoryError;
  // The name is the scaler's distinct one, so it may end in "#2". The caller receives the new
  // string only on success.
  BrmResult result = text->SetString(scalerName, VString::kUnknown, VString::kEncodingWindows1252);
  if (result != NO_ERROR) {
    delete text;
    return result;
  }
  *name = text;
  return NO_ERROR;
}

BrmResult DFontZIzuz::GetIsScalable(bool* scalable) {
  if (scalable == nullptr) return generalErrInvalidParameter;
  *scalable = true;
  return NO_ERROR;
}

bool DFontZIzuz::RendersViaGrayMap() { return true; }

BrmResult DFontZIzuz::RenderUnicodeChar(unsigned short, bool, void**) { return generalErrNotImplemented; }

BrmResult DFontZIzuz::GetGrayMap(unsigned short character, void** map) {
  if (map == nullptr) return generalErrInvalidParameter;
  // The face must still be there (its manager may have gone) before a kept map is handed out.
  BrmResult result = SetFontAsPerCurrState();
  if (result != NO_ERROR) return result;
  // The key holds every setting of this font that changes the pixels, so old entries need no
  // clearing when a setter runs. It uses the effective horizontal size, so factors that end at the
  // same width share a map.
  const DFontGlyphCache::Key key{character, size, GetHorizontalSizeFixed(), bold, italic};
  if (DBrmGrayMap* kept = glyphs.Copy(key)) {
    *map = kept;
    return NO_ERROR;
  }
  DBrmGrayMap* rendered = scaler->GetGrayMap(character);
  if (rendered == nullptr) return generalErrMemoryError;
  // The rendered map goes to the caller, who frees it through FreeGrayMap, so the cache must not
  // rely on this same block staying alive.
  glyphs.Keep(key, rendered);
  *map = rendered;
  return NO_ERROR;
}

BrmResult DFontZIzuz::FreeGrayMap(void** map) {
  if (map == nullptr) return generalErrInvalidParameter;
  if (scaler == nullptr) return fontErrNoActiveFont;
  BrmResult result = scaler->FreeGlyph(static_cast<DBrmGrayMap*>(*map));
  *map = nullptr;
  return result;
}
