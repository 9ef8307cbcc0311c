// The checks every ltn_ function makes before its work, from one table: the function, the pointers
// it needs (the handle first), and the engine state it demands. Each family of functions adds its
// rows; the functions take their checks from their row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "lettrino-engine/interface/LtnInterface.h"

namespace lettrino {

// Bits of the engine-state check; each set bit skips one check.
enum EngineStateFlags : uint32_t {
  kStateAll = 0,             // a document open with its view, no replace-all running
  kStateSkipFileOpen = 1,    // else 0x07370011
  kStateSkipView = 2,        // else 0x07370012
  kStateSkipReplaceAll = 4,  // else 0x07370A08
  kStateNone = 7,
};

enum class LtnCall : uint32_t {
  kGetFileInstance,
  kReleaseFileInstance,
  kGetVersion,
  kFileReleaseMemory,
  kReleaseMemory,
  kFileRegisterCallback,
  kFileGetConfigurationBool,
  kFileSetConfigurationBool,
  kFileOpenFile,
  kFileCloseFile,
  kFileIsFileChanged,
  kFileInitializeWordWrapPagination,
  kReleasePagination,
  kPaginationProcessChunk,
  kPaginationGetSettings,
  kPaginationGetViewHeight,
  kPaginationRender,
  kFileCreateFile,
  kFileSaveFile,
  kFileSaveFileAs,
  kFileCopyFileAs,
  kFileSuspendFile,
  kFileUnsuspendFile,
  kFileRecoverSuspendedEdits,
  kFileAbandonSuspendedEdits,
  kFileGetNumUnsuspendedPaginations,
  kFileRetrieveUnsuspendedPagination,
  kFileGetDocumentName,
  kFileGetDocumentAuthor,
  kFileGetDocumentDescription,
  kFileGetDocumentCreationDate,
  kFileGetDocumentLastSavedDate,
  kFileSetHighlightColor,
  kPaginationGetCursorLocation,
  kPaginationGetCharacterOffsetAtPoint,
  kPaginationLocateCharacterRange,
  kPaginationMoveInsertionPoint,
  kPaginationMouseDown,
  kPaginationMouseMove,
  kPaginationMouseUp,
  kPaginationSelectLine,
  kPaginationGetClickInfo,
  kPaginationGetCurrentClickRegion,
  kPaginationGetPreviousClickRegion,
  kPaginationGetNextClickRegion,
  kFileClearSelection,
  kFileGetSelection,
  kFileEnterText,
  kFileEnterControlCharacter,
  kFileUndo,
  kFileRedo,
  kFileIsEditTypePossible,
  kFileCut,
  kFileCopy,
  kFilePaste,
  kFileGetCharacterFormat,
  kFileSetCharacterFormat,
  kReleaseCharacterFormat,
  kCharFormatSetBooleanValue,
  kCharFormatGetBooleanValue,
  kCharFormatSetUintValue,
  kCharFormatGetUintValue,
  kCharFormatSetRgbValue,
  kCharFormatGetRgbValue,
  kFileGetParagraphFormat,
  kFileSetParagraphFormat,
  kReleaseParagraphFormat,
  kParaFormatSetUintValue,
  kParaFormatGetUintValue,
  kParaFormatSetIntValue,
  kParaFormatGetIntValue,
  kParaFormatSetLineSpacing,
  kParaFormatGetLineSpacing,
  kFileGetNumStyles,
  kFileGetStyleInformation,
  kFileGetCurrentStyle,
  kFileApplyStyle,
  kFileClearStyles,
  kFileGetNumFonts,
  kFileGetFontName,
  kFileIncreaseIndent,
  kFileDecreaseIndent,
  kFileInitializeFindReplace,
  kFileSetFindReplaceParameters,
  kFileFindNext,
  kFileReplace,
  kFileDoReplaceAll,
  kFileEndFindReplace,
  kFileGetDefaultFindString,
  kFileFindHighlightAll,
  kFileStopFind,
  kFileGetNumBookmarks,
  kFileGetBookmarkName,
  kFileGetBookmarkLocation,
  kFileSelectBookmark,
  kFileAddBookmark,
  kFileRenameBookmark,
  kFileDeleteBookmark,
  kFileIsBookmarkNameValid,
  kFileGetListManager,
  kReleaseListManager,
  kListManagerGetUniqueListCount,
  kListManagerGetUniqueListFormat,
  kListManagerGetDefaultListFormat,
  kFileGetListFormat,
  kFileSetListFormat,
  kFileIsMatchingListAbove,
  kReleaseListFormat,
  kListFormatAreEqual,
  kListFormatGetPreviewString,
  kListFormatGetListFormatType,
  kListFormatGetNumberFormatType,
  kListFormatGetCharFormat,
  kListFormatGetParaFormat,
  kFileBeginSpellCheck,
  kFileSpellCheckGetNextWord,
  kFileSpellCheckSelectWord,
  kFileSpellCheckCorrectWord,
  kFileEndSpellCheck,
  kFileSetShowTrackChanges,
  kFileGetShowTrackChanges,
  kFileGetApplicationPreferences,
  kFileSetApplicationPreferences,
  kReleaseApplicationPreferences,
  kPrefsSetBooleanValue,
  kPrefsGetBooleanValue,
  kPrefsSetUintValue,
  kPrefsGetUintValue,
  kPrefsSetRgbValue,
  kPrefsGetRgbValue,
  kFileGetCurrentRevision,
  kFileGetNextRevision,
  kFileGetPreviousRevision,
  kReleaseRevision,
  kRevisionGetType,
  kRevisionGetAuthor,
  kRevisionGetDateTime,
  kFileShowRevision,
  kFileGetRevisionView,
  kFileGetRevisionBalloonColor,
  kFileHasTrackedChange,
  kFileInsertTable,
  kFileDeleteTable,
  kFileInsertRows,
  kFileDeleteRows,
  kFileSetHyperlink,
  kFileGetHyperlink,
  kFileRemoveHyperlink,
  kFileGetCharacterCount,
  kFileWordCount,
  kFileHasTables,
  kFileGetMaximumPageWidth,
  kPaginationPageLayoutSize,
  kPaginationLocateTextbox,
  kPaginationSelectWord,
  kPaginationSelectArea,
  kFileSelectAll,
  kPaginationGetRevisionLocation,
  kPaginationGetRevisionBalloonLocation,
  kCount,
};

struct LtnCheckRow {
  LtnCall call;
  const char* function;
  bool handleRequired;        // a null handle gives 0x07370003
  uint32_t requiredPointers;  // pointer arguments after the handle whose null gives 0x07370003
  uint32_t state;             // EngineStateFlags of the engine-state check
};

const LtnCheckRow& LtnCheck(LtnCall call);
const LtnCheckRow* LtnCheckRows(size_t* count);

// The null checks of the call's row: the handle when required, then each required pointer in
// order. 0x07370003 for the first null one.
ltn_result LtnCheckPointers(LtnCall call, const void* handle, std::initializer_list<const void*> required = {});

// The null checks of the call's row on a document handle, then the engine-state check of its flags.
ltn_result LtnCheckFile(LtnCall call, ltn_file* file, std::initializer_list<const void*> required = {});

// The null checks of the call's row on a pagination handle, its engine, then the engine-state check.
ltn_result LtnCheckPagination(LtnCall call, ltn_pagination* pagination, std::initializer_list<const void*> required = {});

}  // namespace lettrino
