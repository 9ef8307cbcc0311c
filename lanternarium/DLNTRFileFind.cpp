// The bridge's find-and-replace run.
#include "framework/bridge/EngineText.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LntrResults.h"

// The notes and default cases return before locked is reached, so they answer the same without an
// engine and never wait for a render. As the default gives lntrOk, that result alone does not
// prove that a run has started.
uint32_t DLNTRFile::initializeFindReplace(int view, int32_t startSlide, lntr_find_procedure_flags flags) {
  switch (view) {
    case LNTR_VIEW_SLIDE:
      return locked([&](lntr_file_instance engine) {
        return lntr_file_initialize_slide_find_replace(engine, startSlide, flags);
      });
    case LNTR_VIEW_OUTLINE:
      return locked([&](lntr_file_instance engine) {
        return lntr_file_initialize_outline_find_replace(engine, startSlide, flags);
      });
    case LNTR_VIEW_NOTES:
      return lntrErrInvalidParameter;
    default:
      return lntrOk;
  }
}

uint32_t DLNTRFile::setFindReplaceParameters(const QString& search, const QString& replacement,
                                             lntr_find_replace_flags flags) {
  return locked([&](lntr_file_instance engine) {
    return lntr_file_set_find_replace_parameters(engine, engineUnits(search), engineUnits(replacement), flags);
  });
}

// The redraw depends only on the result code: lntrOk emits it whatever was put into status and
// result.
uint32_t DLNTRFile::findNext(lntr_find_status* status, lntr_find_result* result) {
  return lockedRedraw([&](lntr_file_instance engine) { return lntr_file_find_next(engine, status, result); });
}

// Goes through locked, so ending a run emits no redrawNeeded by itself.
uint32_t DLNTRFile::endFindReplace() {
  return locked([](lntr_file_instance engine) { return lntr_file_end_find_replace(engine); });
}
