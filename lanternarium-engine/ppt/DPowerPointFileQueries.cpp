// The read-only queries of a .ppt model, the cache of slide objects behind GetSlide, and the shape
// ids and picture counts of a slide copied in.
#include <new>

#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt-slide/DSlideShapeIds.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "package/host/IPlatformModelExtender.h"
#include "platform/core/DByteView.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

// Ids written into emptied cache slots: this one by RemoveSlideFromCache, kUnusedSlot by
// FreeAllUnusedSlides. Whether a slot is empty is decided by its null slide pointer, not by these
// ids.
constexpr uint32_t kFreeSlot = 0x7FFF7FFF;
// Past this many cached slides the ones nobody else holds are let go before another enters, so that
// reading a long presentation keeps a bounded number of slide objects.
constexpr unsigned kMostCachedSlides = 64;
constexpr uint32_t kUnusedSlot = 0x7FFE7FFE;
constexpr BrmResult kSlideDoesNotAdvance = 0x07372C2D;
constexpr uint16_t kAutoAdvance = 0x0400;
constexpr uint32_t kMoreThanOneSlide = 0x20000000;
constexpr uint32_t kRangeSelection = 0x04000000;
// A stored range end with this value means "not set" and leaves the default of GetSlideshowRange
// in place.
constexpr uint16_t kNoRangeEnd = 0x7FFE;
// Slideshow flags: bit 0 auto advance, bit 2 use the slide range.
constexpr uint16_t kUseSlideRange = 0x4;

}  // namespace

// Records where in the document stream the style atom of a text type lies. The type is used
// directly as an array index, so the bound check has to come first.
BrmResult DPowerPointFile::SetMasterStyleAtomReference(uint16_t textType, uint32_t offset) {
  if (textType >= kTextTypeCount) return ssdmErrInvalidStyleIndex;
  masterStyles[textType] = offset;
  return NO_ERROR;
}

BrmResult DPowerPointFile::GetMasterStyleAtomReference(uint16_t textType, uint32_t* offset) const {
  if (textType >= kTextTypeCount) return ssdmErrInvalidStyleIndex;
  if (offset == nullptr) return generalErrNULLPointer;
  *offset = masterStyles[textType];
  return NO_ERROR;
}

BrmResult DPowerPointFile::SetMasterExtendedStyleAtomReference(uint16_t textType, uint32_t offset) {
  if (textType >= kTextTypeCount) return ssdmErrInvalidStyleIndex;
  masterExtendedStyles[textType] = offset;
  return NO_ERROR;
}

// The style cache works from the stream and the offsets recorded through the setters above, so
// those must be in place before a style is asked for.
BrmResult DPowerPointFile::GetMasterParaStyle(uint16_t textType, uint16_t level, PowerPointParaFormat* format) {
  return masterStyleCache.GetPara(documentStream, masterStyles, masterExtendedStyles, textType, level, format);
}

BrmResult DPowerPointFile::GetMasterCharStyle(uint16_t textType, uint16_t level, PowerPointCharFormat* format) {
  return masterStyleCache.GetChar(documentStream, masterStyles, masterExtendedStyles, textType, level, format);
}

BrmResult DPowerPointFile::GetMasterExtendedParaStyle(uint16_t textType, uint16_t level,
                                                      PowerPointExtendedParaFormat* format) {
  return masterStyleCache.GetExtended(documentStream, masterStyles, masterExtendedStyles, textType, level, format);
}

// Looks in the cache first; on a miss it finds the slide's entry, builds the object, reads it and
// caches it. Either way a successful call gives the caller one reference to release, separate from
// the one the cache holds. On failure *slide stays null.
BrmResult DPowerPointFile::GetSlide(uint32_t slideId, ISlide** slide) {
  if (slide == nullptr) return generalErrNULLPointer;
  *slide = nullptr;
  DPowerPointSlide* cached = nullptr;
  FindSlideInCache(slideId, &cached);
  if (cached != nullptr) {
    *slide = cached;
    return NO_ERROR;
  }
  // Ids with the top bit set belong to masters: 0x80000001 is negative as a signed number and is
  // sought in masters, while 256 is sought in slides.
  const DVector<PrvSlideEntry>& list = static_cast<int32_t>(slideId) < 0 ? masters : slides;
  if (list.GetCount() == 0) return ssdmErrNoSlidePersistInfo;
  const PrvSlideEntry* entry = nullptr;
  for (unsigned k = 0; k < list.GetCount() && entry == nullptr; ++k)
    if (list[k].atom.slideId == slideId) entry = &list[k];
  if (entry == nullptr) return ssdmErrSlideNotFound;
  auto* made = new (std::nothrow) DPowerPointSlide();
  if (made == nullptr) return ssdmErrMemoryError;
  made->SetFormatting(&slideFormatting);
  DListenerManager* listeners = extender != nullptr ? extender->GetListenerManager() : nullptr;
  BrmResult rc = made->Init(this, listeners, entry->atomOffset, entry->extParaAtoms);
  // A slide that failed to read is destroyed here: callers that end on a failure release nothing.
  if (rc != NO_ERROR) {
    made->Release();
    return rc;
  }
  // The slide enters the cache only after Init succeeded, so a later lookup cannot find a
  // half-read one. The cache takes its own reference, and the one from construction passes to the
  // caller.
  rc = AddSlideToCache(slideId, made);
  if (rc != NO_ERROR) {
    made->Release();
    return rc;
  }
  *slide = made;
  return NO_ERROR;
}

// A miss is no error: the result is NO_ERROR with a null slide, which is why GetSlide tests the
// pointer. A hit adds a reference for the caller.
BrmResult DPowerPointFile::FindSlideInCache(uint32_t slideId, DPowerPointSlide** slide) {
  if (slide == nullptr) return NO_ERROR;
  *slide = nullptr;
  for (unsigned k = 0; k < slideCache.GetCount(); ++k) {
    if (slideCache[k].slide == nullptr || slideCache[k].slideId != slideId) continue;
    slideCache[k].slide->AddRef();
    *slide = slideCache[k].slide;
    return NO_ERROR;
  }
  return NO_ERROR;
}

// Adds a reference for the cache and leaves the caller's alone. It does not look for an entry with
// the same id, so callers must search first, as GetSlide does.
BrmResult DPowerPointFile::AddSlideToCache(uint32_t slideId, DPowerPointSlide* slide) {
  if (slide == nullptr) return generalErrNULLPointer;
  slideCacheUsed = true;
  unsigned held = 0;
  for (unsigned k = 0; k < slideCache.GetCount(); ++k) held += slideCache[k].slide != nullptr ? 1 : 0;
  // The limit is soft. With 64 cached slides of which 60 are held only by the cache, those 60 go
  // and the new one makes five; if all 64 are in use elsewhere, none goes and the cache grows to
  // 65.
  if (held >= kMostCachedSlides) FreeAllUnusedSlides();
  // Emptied slots are reused before the vector grows. The decrement inside the condition lets the
  // unsigned index run down to 0 and stop without wrapping.
  for (unsigned k = slideCache.GetCount(); k-- > 0;) {
    if (slideCache[k].slide != nullptr) continue;
    slideCache[k] = PrvSlideSlot{slideId, slide};
    slide->AddRef();
    return NO_ERROR;
  }
  // The reference is added only after the item is stored, so when this fails the count is
  // unchanged and GetSlide's Release destroys the slide.
  if (slideCache.AddItem(PrvSlideSlot{slideId, slide}) != NO_ERROR) return ssdmErrMemoryError;
  slide->AddRef();
  return NO_ERROR;
}

// Drops the cache's reference only: a holder elsewhere keeps its object, while the next GetSlide
// for this id reads the slide anew.
void DPowerPointFile::RemoveSlideFromCache(uint32_t slideId) {
  for (unsigned k = 0; k < slideCache.GetCount(); ++k) {
    if (slideCache[k].slide == nullptr || slideCache[k].slideId != slideId) continue;
    DPowerPointSlide* slide = slideCache[k].slide;
    // The slot is emptied before the release, so it does not point at a slide that the release may
    // destroy.
    slideCache[k] = PrvSlideSlot{kFreeSlot, nullptr};
    slide->Release();
    return;
  }
}

void DPowerPointFile::FreeAllUnusedSlides() {
  for (unsigned k = 0; k < slideCache.GetCount(); ++k) {
    DPowerPointSlide* slide = slideCache[k].slide;
    // A count of one means that only the cache's own reference is left. Slides that a caller still
    // holds stay cached, so a repeated GetSlide returns the same object.
    if (slide == nullptr || slide->References() != 1) continue;
    slideCache[k] = PrvSlideSlot{kUnusedSlot, nullptr};
    slide->Release();
  }
}

BrmResult DPowerPointFile::ReleaseMemory() {
  if (slideCacheUsed) FreeAllUnusedSlides();
  return NO_ERROR;
}

void DPowerPointFile::ClearTextCacheInCachedSlides() {
  for (unsigned k = 0; k < slideCache.GetCount(); ++k)
    if (slideCache[k].slide != nullptr) slideCache[k].slide->ClearTextCache();
}

// Gives up the cache's references whatever the counts are, unlike FreeAllUnusedSlides, then
// empties the vector so that no slot keeps a stale pointer.
void DPowerPointFile::ReleaseCachedSlides() {
  for (unsigned k = 0; k < slideCache.GetCount(); ++k)
    if (slideCache[k].slide != nullptr) slideCache[k].slide->Release();
  slideCache.Reset();
}

// The count saturates instead of wrapping: 70000 slides are reported as 65535, not 4464.
BrmResult DPowerPointFile::GetSlideCount(uint16_t* count, bool) {
  if (count == nullptr) return generalErrNULLPointer;
  *count = static_cast<uint16_t>(slides.GetCount() > 0xFFFF ? 0xFFFF : slides.GetCount());
  return NO_ERROR;
}

BrmResult DPowerPointFile::GetSlideID(uint16_t index, uint32_t* slideId, bool) {
  if (slideId == nullptr) return generalErrNULLPointer;
  if (index >= slides.GetCount()) return ssdmErrSlideNotFound;
  *slideId = slides[index].atom.slideId;
  return NO_ERROR;
}

BrmResult DPowerPointFile::GetSlideIndex(uint32_t slideId, uint16_t* index) const {
  if (index == nullptr) return generalErrNULLPointer;
  // Stopping at 0xFFFF keeps the cast below lossless. A slide beyond that position counts as not
  // found, and *index is left untouched.
  for (unsigned k = 0; k < slides.GetCount() && k <= 0xFFFF; ++k) {
    if (slides[k].atom.slideId != slideId) continue;
    *index = static_cast<uint16_t>(k);
    return NO_ERROR;
  }
  return ssdmErrSlideNotFound;
}

// Gives the show's first and last slide as zero-based, inclusive indexes. The whole presentation
// is set as the default, and the stored range then narrows it if its flag is on.
BrmResult DPowerPointFile::GetSlideshowRange(uint16_t* first, uint16_t* last) {
  if (first == nullptr || last == nullptr) return generalErrNULLPointer;
  const DByteView info(slideshowInfo, sizeof slideshowInfo);
  uint16_t count = 0;
  GetSlideCount(&count, false);
  *first = 0;
  *last = static_cast<uint16_t>(count - 1);
  if ((info.U16(76) & kUseSlideRange) == 0) return NO_ERROR;
  const uint16_t start = info.U16(8);
  const uint16_t end = info.U16(10);
  // Stored slide numbers start at 1. With ten slides, a stored 3 and 5 give 2 and 4, while 3 with
  // an unset end gives 2 and 9.
  if (start != kNoRangeEnd) *first = static_cast<uint16_t>(start - 1);
  if (end != kNoRangeEnd) *last = static_cast<uint16_t>(end - 1);
  return NO_ERROR;
}

bool DPowerPointFile::IsAutoRunEnabled() {
  return (DByteView(slideshowInfo, sizeof slideshowInfo).U16(76) & 1) != 0;
}

BrmResult DPowerPointFile::GetSlideTiming(uint32_t slideId, uint32_t* milliseconds) {
  if (milliseconds == nullptr) return generalErrNULLPointer;
  ISlide* slide = nullptr;
  BrmResult rc = GetSlide(slideId, &slide);
  uint8_t info[kSlideshowSlideInfoSize] = {};
  // The cast relies on GetSlide, which creates nothing but DPowerPointSlide objects.
  if (rc == NO_ERROR) rc = static_cast<DPowerPointSlide*>(slide)->GetSlideshowInfoAtom(info);
  if (slide != nullptr) slide->Release();
  if (rc != NO_ERROR) return rc;
  const DByteView view(info, sizeof info);
  // Without automatic advance there is no time to report: a special code is returned and
  // *milliseconds is not written.
  if ((view.U16(10) & kAutoAdvance) == 0) return kSlideDoesNotAdvance;
  *milliseconds = view.U32(0);
  return NO_ERROR;
}

BrmResult DPowerPointFile::GetSlideTitle(uint32_t slideId, VString* title) {
  if (title == nullptr) return generalErrNULLPointer;
  ISlide* slide = nullptr;
  BrmResult rc = GetSlide(slideId, &slide);
  uint32_t block = 0;
  uint16_t* text = nullptr;
  uint32_t length = 0;
  static const unsigned short kEmpty[] = {0};
  // A slide without a title block is a success with an empty title, whereas a failure to load the
  // slide or read its text is passed on.
  if (rc == NO_ERROR && slide->GetTitleTextBlock(&block) != NO_ERROR) {
    rc = title->SetString(kEmpty, 0, VString::kEncodingUTF16LE);
  } else if (rc == NO_ERROR) {
    rc = slide->GetTextBlockText(block, &text, &length);
    if (rc == NO_ERROR)
      rc = title->SetString(text != nullptr ? text : kEmpty, text != nullptr ? length : 0, VString::kEncodingUTF16LE);
  }
  // The text buffer belongs to this method once GetTextBlockText has filled the pointer. It is
  // freed on every path, and deleting null does nothing.
  delete[] text;
  if (slide != nullptr) slide->Release();
  return rc;
}

BrmResult DPowerPointFile::GetFontInfo(uint32_t index, uint16_t* characterSet, uint16_t* pitch, uint16_t* family,
                                       uint16_t* name, uint32_t size) {
  return fonts.GetFontInfo(index, characterSet, pitch, family, name, size);
}

// Bits are only added to *possible, so the caller must set its starting value. Other bits in asked
// are ignored.
BrmResult DPowerPointFile::GetOptionalDataActions(uint32_t asked, uint32_t* possible) {
  if (possible == nullptr) return generalErrNULLPointer;
  if ((asked & kMoreThanOneSlide) != 0 && slides.GetCount() > 1) *possible |= kMoreThanOneSlide;
  // Undo and redo come with the change journal, promote and demote with the text edits.
  if ((asked & kRangeSelection) != 0 && selection.start.offset != selection.end.offset) *possible |= kRangeSelection;
  return NO_ERROR;
}

// Gives a slide or master new shape ids starting from firstShapeId where its data needs that, and
// adjusts the picture reference counts. One parse decides whether anything has to change; a second
// parse, with the new ids ready, precedes the updates.
BrmResult DPowerPointFile::EnsureValidShapeAndPicData(uint32_t slideId, uint32_t firstShapeId) {
  const PrvSlideEntry* entry = nullptr;
  for (const DVector<PrvSlideEntry>* list : {&slides, &masters})
    for (unsigned k = 0; k < list->GetCount() && entry == nullptr; ++k)
      if ((*list)[k].atom.slideId == slideId) entry = &(*list)[k];
  if (entry == nullptr) return ssdmErrSlideNotFound;
  uint32_t container = 0;
  BrmResult rc = GetPersistObjStreamPos(entry->atom.persistIdRef, &container, nullptr);
  uint32_t size = 0;
  if (rc == NO_ERROR) rc = StreamSize(&size);
  DSlideShapeIds ids;
  if (rc == NO_ERROR) rc = ids.ParseSlideContainerForShapeInfo(documentStream, size, container, kNone, false);
  bool fix = false;
  if (rc == NO_ERROR) rc = ids.NeedsToFixShapeData(&fix);
  // When nothing needs fixing the work ends here, and the cached slide stays valid.
  if (rc != NO_ERROR || !fix) return rc;
  rc = ids.CreateNewShapeIDArray(firstShapeId);
  if (rc == NO_ERROR) rc = ids.ParseSlideContainerForShapeInfo(documentStream, size, container, kNone, true);
  if (rc == NO_ERROR) rc = ids.UpdateShapeList();
  if (rc == NO_ERROR) rc = ids.UpdatePicRefs(&pictureList);
  // The cached object was read from the old data, so it is dropped for the next GetSlide to
  // rebuild. This also happens after a failed step, since earlier steps may already have changed
  // the stream.
  RemoveSlideFromCache(slideId);
  return rc;
}

}  // namespace lanternarium
