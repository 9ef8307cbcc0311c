// Bookmarks of a word package: the bookmark manager and the story part's start and end elements
// change together. A new bookmark takes the identifier after the highest one the package uses
// (decimal text); that highest identifier is read from the stories the first time one is needed,
// when the open did not keep it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace xml_word_bookmarks {

// A name as the story part writes it: UTF-8 text.
BrmResult BookmarkNameUtf8(const VString& name, std::string* utf8) {
  // The conversion runs on a copy because the caller's name is const and still goes to the
  // bookmark manager in its own encoding.
  VString copy;
  BrmResult rc = copy.Copy(name);
  if (rc == NO_ERROR) rc = copy.Convert(VString::kEncodingUTF8);
  if (rc != NO_ERROR) return rc;
  const char* text = copy.GetNarrowStringPointer();
  // The length comes from the converted copy, so it counts UTF-8 bytes, not characters: "é" gives
  // 2. A null pointer yields an empty string.
  utf8->assign(text != nullptr ? text : "", text != nullptr ? copy.GetNumBytes() : 0);
  return NO_ERROR;
}

// Frees a malloc'd identifier at the end of its scope.
struct MallocText {
  // Helpers receive the address of this pointer and may store malloc'd text in it. The struct must
  // not be copied, since both copies would free the same block.
  char* text = nullptr;
  ~MallocText() { std::free(text); }
};

// An identifier as the integer-text helpers take it: malloc'd, null for none ("").
bool CopyIdentifier(const std::string& id, MallocText* copy) {
  // An empty identifier succeeds and leaves the pointer null, so false means only that strdup ran
  // out of memory.
  if (id.empty()) return true;
  copy->text = strdup(id.c_str());
  return copy->text != nullptr;
}

}  // namespace xml_word_bookmarks

using namespace xml_word_bookmarks;

// Visits the bookmarks in manager order, switching the data domain to the story holding each one's
// start, and keeps a running maximum that begins with the value already in highestBookmarkId.
BrmResult DXmlWordModel::DetermineMaxBookmarkID() {
  DDomainManager* domains = GetDomainManager();
  if (bookmarks == nullptr || domains == nullptr) return generalErrNotInitialized;
  const DomainType remembered = domains->GetCurrentDomain();
  MallocText highest;
  if (!CopyIdentifier(highestBookmarkId, &highest)) return wdmErrMemoryError;
  BrmResult rc = NO_ERROR;
  for (uint32_t i = 0; rc == NO_ERROR && i < bookmarks->GetCount(); ++i) {
    uint32_t first = 0, last = 0;
    VString name;
    std::string utf8;
    rc = bookmarks->GetBookmarkRange(i, &first, &last);
    if (rc == NO_ERROR) rc = bookmarks->GetBookmarkName(i, &name);
    if (rc == NO_ERROR) rc = BookmarkNameUtf8(name, &utf8);
    const DomainType story = domains->GetDomain(first);
    if (rc == NO_ERROR) rc = SetDataDomain(story);
    DXmlDomainPart* part = GetDomainPart(story);
    MallocText id;
    // A story without a part is skipped here, whereas add, rename and delete return an error for
    // it.
    if (rc == NO_ERROR && part != nullptr) rc = part->GetBookmarkID(first, utf8.c_str(), &id.text);
    if (rc == NO_ERROR && id.text != nullptr) rc = GetMaxIntegerId(id.text, &highest.text);
  }
  // The caller's domain is put back even when the loop stopped early, and the loop's error takes
  // precedence over one from this call.
  const BrmResult back = SetDataDomain(remembered);
  if (rc == NO_ERROR) rc = back;
  if (rc != NO_ERROR) return rc;
  // Both members change only after full success, so a failed scan is repeated by the next add. An
  // empty value with the flag set means that no identifier was found.
  highestBookmarkId = highest.text != nullptr ? highest.text : "";
  highestBookmarkIdKnown = true;
  return NO_ERROR;
}

// An empty range (start equal to end) is accepted. The story is chosen from start alone.
BrmResult DXmlWordModel::AddBookmarkInternal(unsigned start, unsigned end, const VString* name) {
  if (name == nullptr) return generalErrNULLPointer;
  DDomainManager* domains = GetDomainManager();
  if (bookmarks == nullptr || domains == nullptr) return generalErrNotInitialized;
  if (end < start) return generalErrInvalidParameter;
  const DomainType remembered = domains->GetCurrentDomain();
  const DomainType story = domains->GetDomain(start);
  BrmResult rc = SetDataDomain(story);
  std::string utf8;
  if (rc == NO_ERROR) rc = BookmarkNameUtf8(*name, &utf8);
  if (rc == NO_ERROR && !highestBookmarkIdKnown) rc = DetermineMaxBookmarkID();
  // The scan moves between domains, so the target story is selected again before its part is
  // changed.
  if (rc == NO_ERROR) rc = SetDataDomain(story);
  MallocText id;
  if (rc == NO_ERROR && !CopyIdentifier(highestBookmarkId, &id)) rc = wdmErrMemoryError;
  // The text may be null here when the package has no identifiers; on success it must be non-null,
  // because it is then assigned to a std::string. With "12" as the highest, the new bookmark gets
  // "13".
  if (rc == NO_ERROR) rc = IncrementIntegerString(&id.text);
  if (rc != NO_ERROR) return rc;
  // Recorded before the bookmark is inserted, so a failed insertion uses up its number: after a
  // failure with "13", the next attempt takes "14" and nothing is issued twice.
  highestBookmarkId = id.text;
  DXmlDomainPart* part = GetDomainPart(story);
  if (part == nullptr) return generalErrNotInitialized;
  rc = bookmarks->AddBookmark(start, end, *name);
  if (rc == NO_ERROR) rc = part->AddBookmark(start, end, utf8.c_str(), id.text);
  if (rc == NO_ERROR) rc = SetDataDomain(remembered);
  return rc;
}

BrmResult DXmlWordModel::RenameBookmarkInternal(unsigned index, const VString* name) {
  if (name == nullptr) return generalErrNULLPointer;
  DDomainManager* domains = GetDomainManager();
  if (bookmarks == nullptr || domains == nullptr) return generalErrNotInitialized;
  const DomainType remembered = domains->GetCurrentDomain();
  VString oldName;
  std::string oldUtf8, newUtf8;
  uint32_t first = 0, last = 0;
  BrmResult rc = BookmarkNameUtf8(*name, &newUtf8);
  // The old name has to be read before the manager renames the entry, because the part is given
  // the old name along with the range to identify the elements.
  if (rc == NO_ERROR) rc = bookmarks->GetBookmarkName(index, &oldName);
  if (rc == NO_ERROR) rc = BookmarkNameUtf8(oldName, &oldUtf8);
  if (rc == NO_ERROR) rc = bookmarks->GetBookmarkRange(index, &first, &last);
  const DomainType story = domains->GetDomain(first);
  if (rc == NO_ERROR) rc = SetDataDomain(story);
  DXmlDomainPart* part = GetDomainPart(story);
  // Checked before the manager is touched, so a missing part leaves both sides unchanged.
  if (rc == NO_ERROR && part == nullptr) rc = generalErrNotInitialized;
  if (rc == NO_ERROR) rc = bookmarks->RenameBookmark(index, *name);
  if (rc == NO_ERROR) rc = part->RenameBookmark(first, last, oldUtf8.c_str(), newUtf8.c_str());
  if (rc == NO_ERROR) rc = SetDataDomain(remembered);
  return rc;
}

// highestBookmarkId is not lowered here: after deleting "13", the next add still takes "14".
BrmResult DXmlWordModel::DeleteBookmarkInternal(unsigned index) {
  DDomainManager* domains = GetDomainManager();
  if (bookmarks == nullptr || domains == nullptr) return generalErrNotInitialized;
  const DomainType remembered = domains->GetCurrentDomain();
  VString name;
  std::string utf8;
  uint32_t first = 0, last = 0;
  BrmResult rc = bookmarks->GetBookmarkRange(index, &first, &last);
  const DomainType story = domains->GetDomain(first);
  if (rc == NO_ERROR) rc = SetDataDomain(story);
  if (rc == NO_ERROR) rc = bookmarks->GetBookmarkName(index, &name);
  if (rc == NO_ERROR) rc = BookmarkNameUtf8(name, &utf8);
  DXmlDomainPart* part = GetDomainPart(story);
  if (rc == NO_ERROR && part == nullptr) rc = generalErrNotInitialized;
  // Range and name were fetched above because index no longer stands for this bookmark once the
  // manager has removed it.
  if (rc == NO_ERROR) rc = bookmarks->RemoveBookmark(index);
  if (rc == NO_ERROR) rc = part->DeleteBookmark(first, last, utf8.c_str());
  if (rc == NO_ERROR) rc = SetDataDomain(remembered);
  return rc;
}

}  // namespace lettrino
