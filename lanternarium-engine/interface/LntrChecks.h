// The checks every lntr_ function makes before its work, from one table: the function, whether a
// null handle is refused, and the pointers it needs. Each family of functions takes its checks
// from its row; the engine object makes the value checks after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "lanternarium-engine/interface/LntrInterface.h"

namespace lanternarium {

enum class LntrCall : uint32_t {
  // Instance and library.
  kGetFileInstance,
  kReleaseFileInstance,
  kGetVersion,
  kReleaseMemory,
  kOpenFile,
  kCloseFile,
  // Files.
  kFileOpenFile,
  kFileCreateFile,
  kFileCloseFile,
  kFileSaveFile,
  kFileSaveFileAs,
  kFileCopyFileAs,
  kFileCreateSingleSlideFile,
  kFileIsFileChanged,
  // Suspend and resume.
  kFileSuspendFile,
  kFileUnsuspendFile,
  kFileRecoverSuspendedEdits,
  kFileAbandonSuspendedEdits,
  kFileCloseSuspendedFile,
  // Document properties.
  kGetDocumentName,
  kGetDocumentAuthor,
  kGetDocumentDescription,
  kGetDocumentCreationDate,
  kGetDocumentLastSavedDate,
  // Slides.
  kGetSlideCount,
  kGetSlideTitle,
  kGetSlideDimensions,
  kSlideHasNote,
  kGetSlideNote,
  kGetSlideOutline,
  kFreeSlideOutline,
  // Slide editing.
  kFileInsertSlide,
  kFileDuplicateSlide,
  kFileDeleteSlide,
  kFileSetSlideOrder,
  // Views and rendering.
  kFileSetViewBuffer,
  kFileSetCanvasBuffer,
  kFileSetDpi,
  kFileRenderSlide,
  kUpdateView,
  kRenderSlide,
  kSetHighlightColor,
  // Text views.
  kFileScrollDown,
  kFileScrollUp,
  kFileScrollToSelection,
  kFileScrollToCharacterRange,
  kFileGetTopLeftCharacter,
  kFileGetBottomRightCharacter,
  kFileGetCharacterCount,
  kFileGetSlideCharacterRange,
  kFileGetPlainText,
  kFileGetSelectableRange,
  kFileSetSelection,
  kFileGetSelection,
  kFileGetSelectionRegion,
  kFileGetCharacterRangeRegion,
  kFileGetCursorLocation,
  kFileMoveInsertionPoint,
  kFileMouseDown,
  kFileMouseMove,
  kFileMouseUp,
  // Editing.
  kFileEnterText,
  kFileEnterControlCharacter,
  kFileCut,
  kFileCopy,
  kFilePaste,
  kFileUndo,
  kFileRedo,
  kFilePromote,
  kFileDemote,
  kFileIsEditTypePossible,
  // Find and replace.
  kFileInitializeSlideFindReplace,
  kFileInitializeOutlineFindReplace,
  kFileSetFindReplaceParameters,
  kFileFindNext,
  kFileReplace,
  kFileDoReplaceAll,
  kFileGetFoundRegion,
  kFileEndFindReplace,
  kFind,
  kGetFoundRegions,
  kGetFoundNoteOffsets,
  kStopFind,
};

struct LntrCheckRow {
  LntrCall call;
  const char* function;
  bool handleRequired;        // a null handle gives 0x07370003
  uint32_t requiredPointers;  // pointer arguments after the handle whose null gives 0x07370003
};

const LntrCheckRow& LntrCheck(LntrCall call);
const LntrCheckRow* LntrCheckRows(size_t* count);

// The null checks of the call's row: the handle when required, then each required pointer in
// order. 0x07370003 for the first null one, else 0.
lntr_result LntrCheckPointers(LntrCall call, const void* handle, std::initializer_list<const void*> required = {});

}  // namespace lanternarium
