// Bookmarks of the binary document: the bookmark manager adds, renames and removes them, logging
// each structure's change for undo and redo.
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"

namespace lettrino {

BrmResult DWordModel::AddBookmarkInternal(unsigned start, unsigned end, const VString* name) {
  if (name == nullptr) return generalErrNULLPointer;
  return bookmarks != nullptr ? bookmarks->AddBookmark(start, end, *name) : generalErrNotInitialized;
}

BrmResult DWordModel::RenameBookmarkInternal(unsigned index, const VString* name) {
  if (name == nullptr) return generalErrNULLPointer;
  return bookmarks != nullptr ? bookmarks->RenameBookmark(index, *name) : generalErrNotInitialized;
}

BrmResult DWordModel::DeleteBookmarkInternal(unsigned index) {
  return bookmarks != nullptr ? bookmarks->RemoveBookmark(index) : generalErrNotInitialized;
}

}  // namespace lettrino
