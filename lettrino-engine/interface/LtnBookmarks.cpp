// The ltn_ bookmark functions. Every index is checked against the document's bookmark count
// first; selecting a bookmark needs the view, the others only the open document.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "package/interface/TextBuffer.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "platform/core/VString.h"

using lettrino::DActionManager;
using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheckFile;

namespace lettrino {

namespace ltn_bookmarks {

// The row's checks, then 0x07370004 for an index at or above the bookmark count.
ltn_result CheckIndex(LtnCall call, ltn_file* file, uint32_t index, std::initializer_list<const void*> required) {
  // This has to come before EngineOf: it turns away a null file and an engine in the wrong state,
  // so the count is asked only of a document that passed.
  ltn_result result = LtnCheckFile(call, file, required);
  if (result != NO_ERROR) return result;
  uint32_t count = 0;
  result = EngineOf(file)->GetActionManager()->GetNumBookmarks(&count);
  if (result != NO_ERROR) return result;
  // Indexes start at 0. With three bookmarks 0 to 2 pass and 3 fails; with none, every index
  // fails.
  return index >= count ? generalErrInvalidParameter : ltn_result{NO_ERROR};
}

// No length is passed along, so the caller's text has to be terminated.
ltn_result Name(const uint16_t* text, VString* name) { return name->Copy(text, VString::kEncodingUTF16LE); }

}  // namespace ltn_bookmarks

}  // namespace lettrino

using lettrino::ltn_bookmarks::CheckIndex;
using lettrino::ltn_bookmarks::Name;

extern "C" {

// The row requires count, so a null count ends in an error before the action manager would write
// through it.
ltn_result ltn_file_get_num_bookmarks(ltn_file* file, uint32_t* count) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileGetNumBookmarks, file, {count});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->GetNumBookmarks(count);
}

ltn_result ltn_file_get_bookmark_name(ltn_file* file, uint32_t index, bool* marked, uint16_t* buffer,
                                      uint32_t capacity, uint32_t* needed) {
  // The list of required pointers is empty because marked may be null, and buffer and needed go on
  // to VstringToBuffer without a check here.
  ltn_result result = CheckIndex(LtnCall::kFileGetBookmarkName, file, index, {});
  if (result != NO_ERROR) return result;
  VString name;
  result = EngineOf(file)->GetActionManager()->GetBookmarkName(index, &name);
  if (result != NO_ERROR) return result;
  // The model keeps no mark value beside a bookmark's name.
  if (marked != nullptr) *marked = false;
  // The name is held in a local VString and reaches the caller only through this call, whose
  // result becomes the function's own.
  return ::VstringToBuffer(name, buffer, capacity, needed);
}

ltn_result ltn_file_get_bookmark_location(ltn_file* file, uint32_t index, ltn_view_mode* view, uint32_t* start,
                                          uint32_t* end) {
  ltn_result result = CheckIndex(LtnCall::kFileGetBookmarkLocation, file, index, {view, start, end});
  if (result != NO_ERROR) return result;
  // The action manager reports the bookmark's place as a story; the caller gets it as a view mode.
  // The view is written only on success, while start and end are passed straight to the action
  // manager.
  lettrino::DomainType story = lettrino::kDomainMain;
  result = EngineOf(file)->GetActionManager()->GetBookmarkLocation(index, &story, start, end);
  if (result == NO_ERROR) *view = static_cast<ltn_view_mode>(lettrino::MapDomainToViewMode(story));
  return result;
}

ltn_result ltn_file_select_bookmark(ltn_file* file, uint32_t index) {
  const ltn_result result = CheckIndex(LtnCall::kFileSelectBookmark, file, index, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->SelectBookmark(index);
}

ltn_result ltn_file_add_bookmark(ltn_file* file, const uint16_t* name) {
  ltn_result result = LtnCheckFile(LtnCall::kFileAddBookmark, file, {name});
  VString text;
  // The conversion waits for the check, which refuses a null name. An error from either step is
  // returned below without reaching the action manager.
  if (result == NO_ERROR) result = Name(name, &text);
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->AddBookmark(text);
}

ltn_result ltn_file_rename_bookmark(ltn_file* file, uint32_t index, const uint16_t* name) {
  // A null name is reported before the index is looked at, since the pointer check runs ahead of
  // the bookmark count.
  ltn_result result = CheckIndex(LtnCall::kFileRenameBookmark, file, index, {name});
  VString text;
  if (result == NO_ERROR) result = Name(name, &text);
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->RenameBookmark(index, text);
}

ltn_result ltn_file_delete_bookmark(ltn_file* file, uint32_t index) {
  // The index is measured against the count at the time of this call, so a caller deleting several
  // bookmarks has to allow for the count changing in between.
  const ltn_result result = CheckIndex(LtnCall::kFileDeleteBookmark, file, index, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->DeleteBookmark(index);
}

ltn_result ltn_file_is_bookmark_name_valid(ltn_file* file, const uint16_t* name, bool* valid, bool* unique) {
  // Only name is listed as required; valid and unique go to the action manager as the caller gave
  // them. The return value tells whether the question could be answered, and the answer itself
  // comes through those two.
  ltn_result result = LtnCheckFile(LtnCall::kFileIsBookmarkNameValid, file, {name});
  VString text;
  if (result == NO_ERROR) result = Name(name, &text);
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->IsBookmarkNameValid(text, valid, unique);
}

}  // extern "C"
