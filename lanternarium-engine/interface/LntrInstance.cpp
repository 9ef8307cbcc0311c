// The lntr_ entries of the instance and the library: creation and release of an engine instance,
// the version, memory release, and the obsolete entries.
#include <new>

#include "lanternarium-engine/interface/LntrChecks.h"
#include "lanternarium-engine/interface/LntrHandles.h"
#include "package/interface/TextBuffer.h"
#include "package/version/VersionString.h"

using lanternarium::DLNTREngine;
using lanternarium::EngineOf;
using lanternarium::LntrCall;
using lanternarium::LntrCheckPointers;

namespace {

// Creates and destroys the engine object behind a handle and answers the calls that concern the
// library as a whole. Creation publishes the handle before initialising the engine, so its failure
// path can go through the close and release entries below; a change to either also changes failed
// creation.
constexpr VersionNumbers kEngineVersion = {2, 4, 0, 138};

}  // namespace

extern "C" {

lntr_result lntr_get_file_instance(const uint16_t* fontFolder, const uint16_t* workingFolder,
                                   lntr_file_instance* out) {
  // No handle exists yet, so null stands in its place and out is the one pointer checked; both
  // folders reach the engine as given.
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetFileInstance, nullptr, {out});
  if (checked != NO_ERROR) return checked;
  auto* engine = new (std::nothrow) DLNTREngine();
  *out = reinterpret_cast<lntr_file_instance>(engine);
  if (engine == nullptr) return generalErrMemoryError;
  BrmResult result = engine->InitializeCoreCode(fontFolder);
  if (result == NO_ERROR) result = engine->CallSetBaseWorkingDirectory(workingFolder);
  if (result == NO_ERROR) return NO_ERROR;
  // Releasing through out also nulls it, so the caller gets the failing step's code and no handle
  // to free.
  lntr_file_close_file(*out);
  lntr_release_file_instance(out);
  return result;
}

void lntr_release_file_instance(lntr_file_instance* instance) {
  if (instance == nullptr || *instance == nullptr) return;
  lanternarium::DLNTREngineBase* engine = EngineOf(*instance);
  // UnInit runs on the live object, so it must precede the delete. Nulling the handle makes a
  // second release through the same variable do nothing, while other copies of it dangle.
  engine->UnInit();
  delete engine;
  *instance = nullptr;
}

lntr_result lntr_get_version(uint16_t* version, int32_t versionCapacity, int32_t* versionNeeded, uint16_t* build,
                             int32_t buildCapacity, int32_t* buildNeeded) {
  return lanternarium::DLNTREngineBase::GetVersion(kEngineVersion, version, versionCapacity, versionNeeded, build,
                                                   buildCapacity, buildNeeded);
}

lntr_result lntr_release_memory(lntr_file_instance file) {
  if (file == nullptr) return NO_ERROR;
  return EngineOf(file)->ReleaseMemory();
}

lntr_result lntr_open_file(void) { return generalErrObsolete; }

void lntr_close_file(lntr_file_instance) {}

void lntr_file_close_file(lntr_file_instance file) {
  if (file != nullptr) EngineOf(file)->CloseFile();
}

void lntr_free_slide_outline(lntr_file_instance file, lntr_outline_element** outline) {
  if (file != nullptr) EngineOf(file)->FreeSlideOutline(outline);
}

}  // extern "C"
