#include "lettrino-engine/interface/LtnChecks.h"

#include "platform/core/ResultCodes.h"

namespace lettrino {

namespace {

constexpr LtnCheckRow kRows[] = {
    {LtnCall::kGetFileInstance, "ltn_get_file_instance", false, 1, kStateNone},
    {LtnCall::kReleaseFileInstance, "ltn_release_file_instance", false, 0, kStateNone},
    {LtnCall::kGetVersion, "ltn_get_version", false, 0, kStateNone},
    {LtnCall::kFileReleaseMemory, "ltn_file_release_memory", false, 0, kStateNone},
    {LtnCall::kReleaseMemory, "ltn_release_memory", false, 0, kStateNone},
    {LtnCall::kFileRegisterCallback, "ltn_file_register_callback", true, 1, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kFileGetConfigurationBool, "ltn_file_get_configuration_bool", true, 1, kStateAll},
    {LtnCall::kFileSetConfigurationBool, "ltn_file_set_configuration_bool", true, 0, kStateAll},
};

static_assert(sizeof(kRows) / sizeof(kRows[0]) == static_cast<size_t>(LtnCall::kCount), "one row per call");

constexpr bool RowsInCallOrder() {
  for (size_t index = 0; index < sizeof(kRows) / sizeof(kRows[0]); ++index) {
    if (static_cast<size_t>(kRows[index].call) != index) return false;
  }
  return true;
}
static_assert(RowsInCallOrder(), "rows are indexed by their call");

}  // namespace

const LtnCheckRow& LtnCheck(LtnCall call) { return kRows[static_cast<size_t>(call)]; }

const LtnCheckRow* LtnCheckRows(size_t* count) {
  *count = sizeof(kRows) / sizeof(kRows[0]);
  return kRows;
}

ltn_result LtnCheckPointers(LtnCall call, const void* handle, std::initializer_list<const void*> required) {
  const LtnCheckRow& row = LtnCheck(call);
  if (row.handleRequired && handle == nullptr) return generalErrNULLPointer;
  uint32_t index = 0;
  for (const void* pointer : required) {
    if (index++ < row.requiredPointers && pointer == nullptr) return generalErrNULLPointer;
  }
  return NO_ERROR;
}

}  // namespace lettrino
