// Loads the input as a font file and renders a few characters at a few settings.
#include <cstdint>
#include <cstdio>

#include "platform/fonts/DBrmGrayMap.h"
#include "platform/fonts/DOutlineFontScaler.h"

namespace {

// The fuzzing harness runs in a scratch folder of its own.
constexpr char kFontPath[] = "fuzz-input-font";

bool WriteInput(const uint8_t* data, size_t size) {
  FILE* file = fopen(kFontPath, "wb");
  if (file == nullptr) return false;
  bool written = fwrite(data, 1, size, file) == size;
  // fclose stands first so that the file is closed even after a short write; a failed final flush
  // also counts as failure.
  return fclose(file) == 0 && written;
}

void RenderSome(DOutlineFontScaler* scaler) {
  const unsigned short characters[] = {'A', 'g', 0x00E9, 0x4E2D, 0};
  for (unsigned short character : characters) {
    DBrmGrayMap* map = scaler->GetGrayMap(character);
    if (map == nullptr) continue;
    // volatile keeps the compiler from dropping the reads, so SampleAt runs for every pixel.
    volatile uint32_t sum = 0;
    for (int y = 0; y < map->height; ++y) {
      for (int x = 0; x < map->width; ++x) sum = sum + map->SampleAt(x, y);
    }
    // The size must equal the header plus all rows; a mismatch traps, which the fuzzer reports as
    // a crash.
    if (map->size != static_cast<int32_t>(kBrmGrayMapHeaderSize) + map->bytesPerRow * map->height) __builtin_trap();
    scaler->FreeGlyph(map);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DOutlineFontScaler* scaler = [] {
    DOutlineFontScaler* opened = new DOutlineFontScaler();
    opened->Open(250000);
    return opened;
  }();
  if (!WriteInput(data, size)) return 0;
  // Face 1 loads only from a collection; the first face that fails to load ends the input.
  for (uint32_t face = 0; face < 2; ++face) {
    char name[DOutlineFontScaler::kNameCapacity];
    if (scaler->LoadFont(kFontPath, face, sizeof name, name) != NO_ERROR) break;
    if (scaler->SelectFont(name) == NO_ERROR) {
      DOutlineFontMetrics metrics;
      scaler->GetFontMetrics(&metrics);
      if (scaler->SetCharMap(3, 1) != NO_ERROR) scaler->SetCharMap(metrics.cmapPlatform, metrics.cmapEncoding);
      scaler->SetEmboldening(0);
      scaler->SetScale(12 << 16, 0, 0, 12 << 16);
      RenderSome(scaler);
      scaler->SetEmboldening(0x10A3);
      // Slanted and uneven: a point goes to (9x + 5y, 17y), emboldened by 0x10A3 / 65536, about
      // 6.5%.
      scaler->SetScale(9 << 16, 5 << 16, 0, 17 << 16);
      RenderSome(scaler);
    }
    // Every input uses the same path, so a face left loaded would be handed out again instead of
    // the new file's.
    scaler->DeleteFont(name);
  }
  return 0;
}
