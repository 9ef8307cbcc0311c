/*
 * Answers small questions for the view and layout code: page width, rectangle unions, story
 * numbering, decimal strings, link prefixes and selection bounds. The functions keep no state
 * between calls; those that query the model or allocate return a BrmResult and write through
 * pointers. The word and paragraph functions share one path: ask the model for the data range, ask
 * it for the visible bounds, then narrow those through RestrictVisibleBounds, using
 * GetAdjustedTextboxRange for textboxes.
 */
#include "lettrino-engine/view/ViewUtilities.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace viewutil {

// Preset into low and high before the model is asked for a data range, so a bound it does not fill
// in clips nothing.
constexpr uint32_t kModelUnset = 0x7ffe7ffe;
constexpr BrmResult kNoMemory = 0x073703FD;

// An empty string passes, so GetMaxIntegerId rules that out before calling.
bool AllDigits(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

// The result is UTF-16LE: the literal goes in as UTF-8 and is converted in place, ready for Find
// and Concat.
BrmResult Narrow(const char* literal, VString* out) {
  BrmResult result = out->SetString(literal, static_cast<unsigned>(strlen(literal)), VString::kEncodingUTF8);
  if (result == NO_ERROR) result = out->Convert(VString::kEncodingUTF16LE);
  return result;
}

// False means either not found or failed, and only *result tells them apart. An empty text returns
// before *result is written, so the caller must set it to NO_ERROR first.
bool Contains(const VString& text, const char* literal, unsigned* at, BrmResult* result) {
  *at = VString::kUnknown;
  if (text.GetNumChars() == 0) return false;
  VString needle;
  *result = Narrow(literal, &needle);
  // Protocols and mail prefixes are matched whatever their letter case.
  if (*result == NO_ERROR) *result = text.Find(needle, false, at);
  return *result == NO_ERROR && *at != VString::kUnknown;
}

}  // namespace viewutil

BrmResult GetMaximumPageWidth(IDataProvider* model, int32_t* width) {
  if (model == nullptr || width == nullptr) return generalErrInvalidParameter;
  *width = 0;
  unsigned position = 0, storyEnd = 0;
  BrmResult result = model->GetDomainRange(kDomainMain, &position, &storyEnd);
  while (result == NO_ERROR && position < storyEnd) {
    unsigned sectionStart = 0, sectionEnd = 0;
    wdSmallSEP section;
    result = model->GetSectionProperties(kDomainMain, position, &sectionStart, &sectionEnd, &section);
    if (result != NO_ERROR) break;
    *width = std::max<int32_t>(*width, static_cast<uint16_t>(section.xaPage));
    // Without this stop, a section ending at or before position would be asked for again forever.
    if (sectionEnd <= position) break;
    position = sectionEnd;
  }
  return result;
}

// Edges summed in 64 bits: a rectangle near the coordinate limits does not wrap.
ofc_rect UnionOfRects(const ofc_rect& a, const ofc_rect& b) {
  // The union spans outermost edges, gaps included: x 0 width 10 with x 30 width 5 gives x 0 width
  // 35.
  const int64_t left = std::min<int64_t>(a.x, b.x), top = std::min<int64_t>(a.y, b.y);
  const int64_t right = std::max<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::max<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  return ofc_rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                  static_cast<int32_t>(bottom - top)};
}

ofc_rect BoundsOfRects(const ofc_rect* rects, uint32_t count) {
  if (rects == nullptr || count == 0) return ofc_rect{};
  // Starting from an empty rectangle instead would pull the origin into the bounds, since
  // UnionOfRects does not skip empty ones.
  ofc_rect bounds = rects[0];
  for (uint32_t i = 1; i < count; ++i) bounds = UnionOfRects(bounds, rects[i]);
  return bounds;
}

// The numbers must stay in step with the order of kStories below and with the mask bits of
// IsViewSpecified.
uint32_t MapDomainToViewMode(uint32_t story) {
  switch (story) {
    case kDomainMain: return 0;
    case kDomainFootnote: return 1;
    case kDomainComment: return 2;
    case kDomainEndnote: return 3;
    case kDomainTextbox: return 4;
    default: return 5;
  }
}

DomainType MapViewModeToDomain(uint32_t viewMode) {
  static const DomainType kStories[] = {kDomainMain, kDomainFootnote, kDomainComment, kDomainEndnote,
                                        kDomainTextbox};
  return viewMode < 5 ? kStories[viewMode] : kDomainNone;
}

// The range test comes first because shifting a 32-bit value by 32 or more is undefined. A mask of
// 17 (1 + 16) names modes 0 and 4, main text and textboxes.
bool IsViewSpecified(int32_t mask, uint32_t viewMode) {
  return viewMode < 5 && (static_cast<uint32_t>(mask) & (1u << viewMode)) != 0;
}

// Works on the text itself, so the number may outgrow any integer type. The string must hold
// digits only, which is not checked; an empty one stays empty. The block may move, so callers must
// use *number afterwards.
BrmResult IncrementIntegerString(char** number) {
  if (number == nullptr) return generalErrInvalidParameter;
  if (*number == nullptr) {
    char* fresh = static_cast<char*>(malloc(2));
    if (fresh == nullptr) return viewutil::kNoMemory;
    fresh[0] = '0';
    fresh[1] = '\0';
    *number = fresh;
    return NO_ERROR;
  }
  char* text = *number;
  const size_t length = strlen(text);
  // Carries from the right: "129" turns its 9 into 0, then 2 into 3, and returns with "130".
  for (size_t i = length; i > 0; --i) {
    if (text[i - 1] != '9') {
      ++text[i - 1];
      return NO_ERROR;
    }
    text[i - 1] = '0';
  }
  if (length == 0) return NO_ERROR;
  // Reached only when every digit was 9: "99" is now "00" and needs one more digit plus the
  // terminator.
  char* grown = static_cast<char*>(realloc(text, length + 2));
  if (grown == nullptr) return viewutil::kNoMemory;
  // The ranges overlap, hence memmove; length + 1 takes the terminator along, and the leading 1
  // then makes "100".
  memmove(grown + 1, grown, length + 1);
  grown[0] = '1';
  *number = grown;
  return NO_ERROR;
}

// A candidate that is null, empty or not all digits is ignored with NO_ERROR, leaving *maximum as
// it was.
BrmResult GetMaxIntegerId(const char* candidate, char** maximum) {
  if (maximum == nullptr) return generalErrInvalidParameter;
  if (candidate == nullptr || *candidate == '\0' || !viewutil::AllDigits(candidate)) return NO_ERROR;
  const size_t length = strlen(candidate);
  const size_t current = *maximum == nullptr ? 0 : strlen(*maximum);
  // More digits means larger, so "100" beats "99"; strcmp decides only between equal lengths. This
  // ordering relies on identifiers without leading zeros.
  if (length < current) return NO_ERROR;
  if (length == current && strcmp(candidate, *maximum) <= 0) return NO_ERROR;
  // With *maximum still null, realloc allocates afresh. On failure the old block stays valid and
  // *maximum keeps it.
  char* grown = static_cast<char*>(realloc(*maximum, length + 1));
  if (grown == nullptr) return viewutil::kNoMemory;
  memcpy(grown, candidate, length + 1);
  *maximum = grown;
  return NO_ERROR;
}

BrmResult EnsureLinkHasProtocol(const VString& link, VString* result) {
  if (result == nullptr) return generalErrInvalidParameter;
  result->Clear();
  BrmResult r = NO_ERROR;
  unsigned at = 0;
  const char* prefix = nullptr;
  // The order matters: "mailto:a@b" also contains "@" and would get a second prefix if that were
  // tested earlier. Testing r in each condition ends the chain on a failure, before another search
  // can overwrite the code.
  if (viewutil::Contains(link, "://", &at, &r) || r != NO_ERROR) {
    prefix = "";
  } else if ((viewutil::Contains(link, "mailto:", &at, &r) && at == 0) || r != NO_ERROR) {
    prefix = "";
  } else if (viewutil::Contains(link, "@", &at, &r) || r != NO_ERROR) {
    prefix = "mailto:";
  } else {
    prefix = "http://";
  }
  if (r != NO_ERROR) return r;
  r = viewutil::Narrow(prefix, result);
  if (r == NO_ERROR && link.GetNumChars() != 0) {
    // link is const and Convert works in place, so a copy is brought to the prefix's encoding
    // before joining.
    VString copy;
    r = copy.Copy(link);
    if (r == NO_ERROR) r = copy.Convert(VString::kEncodingUTF16LE);
    if (r == NO_ERROR) r = result->Concat(copy);
  }
  return r;
}

// Turns an end-exclusive range into inclusive characters: 3 to 7 gives 3 and 6. A caret at 5 gives
// 4 twice with beforeCaret, else 5 twice. With beforeCaret the caret must be above 0, or the
// unsigned subtraction wraps.
uint32_t GetAdjustedRange(uint32_t start, uint32_t end, bool beforeCaret, uint32_t* first, uint32_t* last) {
  uint32_t a = start;
  uint32_t b = end - 1;
  if (start == end) {
    a = beforeCaret ? start - 1 : start;
    b = a;
  }
  if (first != nullptr) *first = a;
  if (last != nullptr) *last = b;
  return a;
}

// Each bound moves only its own side, inward: 5 to 12 clipped to 7 and 20 becomes 7 to 12.
void RestrictVisibleBounds(uint32_t low, uint32_t high, uint32_t* start, uint32_t* end) {
  if (start != nullptr && low != viewutil::kModelUnset && *start < low) *start = low;
  if (end != nullptr && high != viewutil::kModelUnset && high < *end) *end = high;
}

BrmResult GetAdjustedTextboxRange(IDataProvider* model, DomainType story, uint32_t offset, uint32_t* start,
                                  uint32_t* end) {
  if (model == nullptr || start == nullptr || end == nullptr) return generalErrInvalidParameter;
  const BrmResult result = model->GetTextboxRangeByOffset(story, offset, start, end);
  if (result != NO_ERROR) return result;
  // For a textbox from 0 to 9, offset 9 gives 9 to 10. start must take the old end before end
  // moves on.
  if (offset == *end) {
    *start = *end;
    *end = *end + 1;
  }
  return NO_ERROR;
}

// Either output may be null. Both are zeroed first and filled only at the end, so a failure in a
// model call leaves 0 and 0.
BrmResult GetRestrictedVisibleWordBounds(IDataProvider* model, DomainType story, uint32_t level, uint32_t offset,
                                         bool forward, uint32_t* start, uint32_t* end) {
  if (model == nullptr) return generalErrInvalidParameter;
  if (start != nullptr) *start = 0;
  if (end != nullptr) *end = 0;
  uint32_t low = viewutil::kModelUnset, high = viewutil::kModelUnset;
  IDataProvider::DDataType type = IDataProvider::kDataText;
  BrmResult result = model->GetDataRange(story, offset, level, &low, &high, &type);
  if (result != NO_ERROR) return result;
  uint32_t wordStart = 0, wordEnd = 0;
  result = model->GetVisibleWordBounds(story, offset, forward, &wordStart, &wordEnd);
  if (result != NO_ERROR) return result;
  RestrictVisibleBounds(low, high, &wordStart, &wordEnd);
  if (story == kDomainTextbox) {
    // low and high are reused: the data range has already clipped the word, so this second clip
    // leaves the part common to both.
    result = GetAdjustedTextboxRange(model, story, offset, &low, &high);
    if (result != NO_ERROR) return result;
    RestrictVisibleBounds(low, high, &wordStart, &wordEnd);
  }
  if (start != nullptr) *start = wordStart;
  if (end != nullptr) *end = wordEnd;
  return NO_ERROR;
}

BrmResult GetRestrictedVisibleParagraphBounds(IDataProvider* model, DomainType story, uint32_t level,
                                              uint32_t offset, uint32_t* start, uint32_t* end) {
  if (model == nullptr) return generalErrInvalidParameter;
  if (start != nullptr) *start = 0;
  if (end != nullptr) *end = 0;
  uint32_t low = viewutil::kModelUnset, high = viewutil::kModelUnset;
  IDataProvider::DDataType type = IDataProvider::kDataText;
  BrmResult result = model->GetDataRange(story, offset, level, &low, &high, &type);
  if (result != NO_ERROR) return result;
  uint32_t paraStart = 0, paraEnd = 0;
  result = model->GetVisibleParagraphBounds(story, offset, &paraStart, &paraEnd);
  if (result != NO_ERROR) return result;
  RestrictVisibleBounds(low, high, &paraStart, &paraEnd);
  // Unlike the word version, this one also clips outside textboxes, to the whole story's range.
  // The check after the branches serves both calls.
  if (story == kDomainTextbox) {
    result = GetAdjustedTextboxRange(model, story, offset, &low, &high);
  } else {
    result = model->GetDomainRange(story, &low, &high);
  }
  if (result != NO_ERROR) return result;
  RestrictVisibleBounds(low, high, &paraStart, &paraEnd);
  if (start != nullptr) *start = paraStart;
  if (end != nullptr) *end = paraEnd;
  return NO_ERROR;
}

}  // namespace lettrino
