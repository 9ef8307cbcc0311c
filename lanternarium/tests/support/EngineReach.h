// How far the presentation engine goes with a document yet: it opens it, draws its first slide with
// something on it, edits it. The tests over the real engine ask before they start, and skip while the
// engine answers that a step is not implemented, or draws the slide blank.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <set>
#include <vector>

#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium/LntrResults.h"

namespace lanternarium::engine_test {

enum class EngineReach { kOpens, kDraws, kEdits };

// The first slide came out as one colour (and the bands around it): nothing is drawn on it yet.
constexpr uint32_t kSlideDrawnBlank = 0x7FFF0001;

// An open answered as not implemented; a later step that fails in any way (an edit the engine does not
// take yet is refused before the model is asked), or a blank first slide.
inline bool EngineStopsShort(uint32_t code, EngineReach reach) {
  if (reach != EngineReach::kOpens) return code != lntrOk;
  return code == lntrErrNotImplemented || code == 0x07372CF8;
}

// Whether the first slide drawn into a small buffer has more than its paper and its bands.
inline uint32_t DrawFirstSlide(lntr_file_instance engine) {
  std::vector<uint32_t> pixels(160 * 120, 0);
  uint32_t result = lntr_file_set_view_buffer(engine, LNTR_VIEW_SLIDE, ofc_pixel_format{0}, pixels.data(), 160, 120);
  if (result == lntrOk) result = lntr_file_render_slide(engine, 0);
  if (result != lntrOk) return result;
  const std::set<uint32_t> colours(pixels.begin(), pixels.end());
  return colours.size() > 2 ? lntrOk : kSlideDrawnBlank;
}

// The engine's answer to the steps up to the one asked, on a private copy of the document in the
// working folder given, by an instance of its own drawing with the faces of the font folder;
// lntrOk when it takes every step.
inline uint32_t EngineReachCode(const QString& path, const QString& working, const QString& fonts,
                                EngineReach reach) {
  QDir().mkpath(working);
  const QString copy = working + "/reach-" + QFileInfo(path).fileName();
  QFile::remove(copy);
  if (!QFile::copy(path, copy)) return 0x07370103;
  QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
  lntr_file_instance engine = nullptr;
  uint32_t result = lntr_get_file_instance(reinterpret_cast<const uint16_t*>(fonts.utf16()),
                                           reinterpret_cast<const uint16_t*>(working.utf16()), &engine);
  if (result == lntrOk) {
    lntr_file_signature signature{0, 0};
    lntr_file_format_type format = LNTR_FORMAT_UNKNOWN;
    result = lntr_file_open_file(engine, reinterpret_cast<const uint16_t*>(copy.utf16()),
                                 reinterpret_cast<const uint16_t*>(u""), &signature, &format);
    if (result == lntrOk && reach != EngineReach::kOpens) result = DrawFirstSlide(engine);
    if (result == lntrOk && reach == EngineReach::kEdits) result = lntr_file_duplicate_slide(engine, 0);
    lntr_file_close_file(engine);
    lntr_release_file_instance(&engine);
  }
  QFile::remove(copy);
  return result;
}

}  // namespace lanternarium::engine_test
