/*
 * Makes the program's home and document windows and adapts the engine's version query to the
 * unsigned sizes its callers use. The home window is given the version function as a callback, and
 * the About command passes the same one. Nothing is kept between calls, and a window that can't be
 * allocated comes back as null.
 */
#include "lanternarium/LNTRWindowFactory.h"

#include <cstdint>
#include <algorithm>
#include <limits>
#include <new>

#include "framework/app/DHomeWindow.h"
#include "framework/app/TextDomain.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium/LNTRWindow.h"
#include "lanternarium/LntrResults.h"

DHomeWindow* LNTRWindowFactory::createHomeWindow() {
  auto* home = new (std::nothrow) DHomeWindow();
  if (home == nullptr) {
    return nullptr;
  }
  // Each letter is given in both cases, so Talk.PPT matches as well as talk.ppt even where
  // patterns are case-sensitive.
  home->setFileFilter(
      "Powerpoint Files (*.[Pp][Pp][Tt] *.[Pp][Pp][Tt][Xx] *.[Pp][Pp][Ss] *.[Pp][Pp][Ss][Xx] *.[Pp][Oo][Tt] "
      "*.[Pp][Oo][Tt][Xx] *.[Pp][Pp][Tt][Mm] *.[Pp][Pp][Ss][Mm])");
  home->setTitle(translatedText("Lanternarium"));
  home->setEngineVersionCallback(presentationEngineVersionCallback);
  return home;
}

IDocumentWindow* LNTRWindowFactory::createDocumentWindow(QWidget* parent) {
  return new (std::nothrow) LNTRWindow(parent);
}

uint32_t presentationEngineVersionCallback(uint16_t* version, uint32_t versionCapacity, uint32_t* versionNeeded,
                                           uint16_t* build, uint32_t buildCapacity, uint32_t* buildNeeded) {
  constexpr uint32_t kLargest = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
  // Checked before the casts below, which would turn 0x80000000 into a negative capacity.
  if (versionCapacity > kLargest || buildCapacity > kLargest) {
    return lntrErrInvalidParameter;
  }
  int32_t versionLength = 0;
  int32_t buildLength = 0;
  const uint32_t result =
      lntr_get_version(version, static_cast<int32_t>(versionCapacity), versionNeeded != nullptr ? &versionLength : nullptr,
                       build, static_cast<int32_t>(buildCapacity), buildNeeded != nullptr ? &buildLength : nullptr);
  if (result == lntrOk) {
    // A negative length becomes 0, as the cast alone would turn -1 into 4294967295. On failure the
    // caller's values stay untouched.
    if (versionNeeded != nullptr) *versionNeeded = static_cast<uint32_t>(std::max(versionLength, 0));
    if (buildNeeded != nullptr) *buildNeeded = static_cast<uint32_t>(std::max(buildLength, 0));
  }
  return result;
}
