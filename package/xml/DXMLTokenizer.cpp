/*
 * Cuts a byte stream into XML items with a state machine that takes one byte at a time. ParseItem
 * draws input through Refill, collects the item in a single output buffer and lets HandOut point
 * the caller into it, so the next call overwrites the item. mState, mDepth and mCarry live on
 * between calls, letting each scan resume where the last item ended. Initialize or Reset must come
 * first to set the source and the starting depth. SkipElement is a loop over ParseItem and moves
 * the same state.
 */
#include "package/xml/DXMLTokenizer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/ResultCodes.h"

namespace {

// mState keeps one of these between calls. A completed item leaves it at kCharacterData or
// kOutside, or at kTagOpen when the '<' that ended a text has already been read.
enum ScanState {
  kOutside = 0,          // before the first '<', after a declaration or comment
  kDeclaration = 1,      // <? ... ?>
  kMarkup = 2,           // <! ... >
  kMarkupBracket = 3,    // <! ... [ ... ]>
  kTagOpen = 4,          // after '<', collecting the element name
  kAttributes = 5,       // between attributes, collecting an attribute name
  kBeforeValue = 6,      // after '='
  kValue = 7,            // inside a quoted value
  kEndTag = 8,           // </ ... >
  kCharacterData = 9,    // between tags
  kCData = 10,           // <![CDATA[ ... ]]>
  kComment = 11,         // <!-- ... -->: a '>' inside does not end it
};

constexpr uint32_t kOutputStep = 4096;
constexpr uint32_t kAttributeStep = 10;

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Allocates nothing. Until Initialize provides an input buffer, Refill answers with the end of
// input.
DXMLTokenizer::DXMLTokenizer()
    : mCallback(nullptr),
      mContext(nullptr),
      mState(kOutside),
      mDepth(0),
      mCarry(false),
      mInput(nullptr),
      mInputBase(0),
      mInputFill(0),
      mInputPosition(0),
      mOutput(nullptr),
      mOutputCapacity(0),
      mOutputLength(0),
      mAttributes(nullptr),
      mPending(nullptr),
      mAttributeCapacity(0),
      mAttributeCount(0) {}

// The input buffer comes from new[], the others from realloc, so they are released differently.
DXMLTokenizer::~DXMLTokenizer() {
  delete[] mInput;
  free(mOutput);
  free(mAttributes);
  free(mPending);
}

unsigned DXMLTokenizer::Initialize(DXMLReadCallback callback, void* context) {
  mCallback = callback;
  mContext = context;
  mState = kOutside;
  // A start tag raises the depth before reporting it, so starting at -1 puts the root element at
  // 0.
  mDepth = -1;
  // A carry left from another source would put the first item one byte before the stream start.
  mCarry = false;
  mInputBase = 0;
  mInputFill = 0;
  mInputPosition = 0;
  if (mInput == nullptr) {
    mInput = new (std::nothrow) char[kInputSize];
    if (mInput == nullptr) return xmlTokenizerOutOfMemory;
  }
  return xmlTokenizerOK;
}

unsigned DXMLTokenizer::Reset(DXMLReadCallback callback, void* context) {
  mAttributeCount = 0;
  mCarry = false;
  mOutputLength = 0;
  return Initialize(callback, context);
}

// Called when the buffer is used up, so base plus position is the source offset of the next byte:
// after a first full buffer the base goes from 0 to 65536. The fields are settled before the read,
// which keeps the offsets right if it fails. A short count is not the end; a count of 0 is.
unsigned DXMLTokenizer::Refill() {
  mInputBase += mInputPosition;
  mInputPosition = 0;
  mInputFill = 0;
  if (mCallback == nullptr || mInput == nullptr) return xmlTokenizerEndOfInput;
  unsigned count = 0;
  unsigned result = mCallback(mContext, kInputSize, mInput, &count);
  if (result != 0) return result;
  if (count == 0) return xmlTokenizerEndOfInput;
  // A source that claims more than it was asked for cannot have written it into our buffer.
  mInputFill = count > kInputSize ? kInputSize : count;
  return xmlTokenizerOK;
}

// Guarantees one free byte. That is enough because a pass of ParseItem's loop either appends at
// most one byte or ends the item with a terminator. A new state that writes two bytes in a pass
// would need more room.
bool DXMLTokenizer::ReserveOutput() {
  if (mOutputLength < mOutputCapacity) return true;
  if (mOutputCapacity > UINT32_MAX - kOutputStep) return false;
  uint32_t capacity = mOutputCapacity + kOutputStep;
  char* grown = static_cast<char*>(realloc(mOutput, capacity));
  if (grown == nullptr) return false;
  mOutput = grown;
  mOutputCapacity = capacity;
  return true;
}

bool DXMLTokenizer::AddAttribute(uint32_t nameOffset, uint32_t nameLength, uint32_t valueOffset,
                                 uint32_t valueLength) {
  // Both arrays share one capacity, raised only after both have grown. If the second realloc
  // fails, mPending is merely larger than recorded, and the next attempt asks for the same size
  // again.
  if (mAttributeCount == mAttributeCapacity) {
    if (mAttributeCapacity > UINT32_MAX / sizeof(PendingAttribute) - kAttributeStep) return false;
    uint32_t capacity = mAttributeCapacity + kAttributeStep;
    PendingAttribute* pending =
        static_cast<PendingAttribute*>(realloc(mPending, capacity * sizeof(PendingAttribute)));
    if (pending == nullptr) return false;
    mPending = pending;
    DXMLTokenizerAttribute* attributes =
        static_cast<DXMLTokenizerAttribute*>(realloc(mAttributes, capacity * sizeof(DXMLTokenizerAttribute)));
    if (attributes == nullptr) return false;
    mAttributes = attributes;
    mAttributeCapacity = capacity;
  }
  // Kept as offsets because ReserveOutput may still move the output buffer before the tag ends.
  mPending[mAttributeCount++] = PendingAttribute{nameOffset, nameLength, valueOffset, valueLength};
  return true;
}

// Lets a closing mark of several bytes be recognized at its '>', even when a refill fell in the
// middle of it. The length test keeps a short output from being read before its start.
bool DXMLTokenizer::OutputEndsWith(const char* suffix, uint32_t length) const {
  return mOutputLength >= length && memcmp(mOutput + mOutputLength - length, suffix, length) == 0;
}

// The output buffer may have moved while the item was scanned, so pointers are made only now.
void DXMLTokenizer::HandOut(DXMLTokenizerItem* item, DXMLTokenizerItemType type, uint32_t textOffset,
                            uint32_t textLength) {
  // Lands on the free byte or on a collected closing mark: "<?xml?>" collects "xml?", and the
  // terminator replaces the '?', leaving length 3.
  mOutput[textOffset + textLength] = '\0';
  item->type = type;
  item->text = mOutput + textOffset;
  item->length = textLength;
  item->attributeCount = 0;
  item->attributes = nullptr;
  // mAttributes needs no check for room here, as AddAttribute grew it together with mPending.
  if (type != xmlItemStartTag && type != xmlItemEmptyElementTag) return;
  for (uint32_t i = 0; i < mAttributeCount; ++i) {
    const PendingAttribute& p = mPending[i];
    mAttributes[i] = DXMLTokenizerAttribute{mOutput + p.nameOffset, p.nameLength, mOutput + p.valueOffset,
                                            p.valueLength};
  }
  item->attributeCount = mAttributeCount;
  item->attributes = mAttributeCount != 0 ? mAttributes : nullptr;
}

// Loops until a state completes an item. On failure only the two offsets of the item are set, and
// the rest must not be read. Text at the very end of the source that no '<' follows is not handed
// out: the call returns Refill's result instead.
unsigned DXMLTokenizer::ParseItem(DXMLTokenizerItem* item) {
  if (item == nullptr) return generalErrNULLPointer;
  // The '<' that ended the previous text has been consumed but belongs to this item. In
  // "<a>hi</a>" the text spans 3 to 5 although 6 bytes were read, and the end tag starts at 5.
  item->startOffset = mInputBase + mInputPosition - (mCarry ? 1 : 0);
  mCarry = false;
  mOutputLength = 0;
  mAttributeCount = 0;

  DXMLTokenizerItemType type = xmlItemCharacterData;
  uint32_t nameLength = 0;
  uint32_t fieldStart = 0;  // start of the attribute name, then of its value, in the output
  uint32_t attributeName = 0;
  uint32_t attributeNameLength = 0;
  char quote = '"';
  bool complete = false;

  while (!complete) {
    if (mInputPosition >= mInputFill) {
      unsigned result = Refill();
      if (result != xmlTokenizerOK) {
        item->endOffset = mInputBase + mInputPosition;
        return result;
      }
    }
    if (!ReserveOutput()) {
      item->endOffset = mInputBase + mInputPosition;
      return xmlTokenizerOutOfMemory;
    }
    char c = mInput[mInputPosition++];
    switch (mState) {
      case kOutside:
        // Bytes skipped here, such as a byte order mark, are not handed out. startOffset was taken
        // before them, so they fall inside the range of the item that follows.
        if (c == '<') mState = kTagOpen;
        break;

      case kDeclaration:
        // A '>' without a '?' before it is ordinary content.
        if (c == '>' && OutputEndsWith("?", 1)) {
          HandOut(item, type, 0, mOutputLength - 1);
          mState = AfterMarkup();
          complete = true;
        } else {
          mOutput[mOutputLength++] = c;
        }
        break;

      case kMarkup:
        if (c == '>') {
          HandOut(item, type, 0, mOutputLength);
          mState = AfterMarkup();
          complete = true;
        } else {
          mOutput[mOutputLength++] = c;
          // The '!' was not stored, so the opening dashes are the first two bytes of the output.
          // They stay in the text: "<!--x-->" is handed out as "--x--".
          if (mOutputLength == 2 && memcmp(mOutput, "--", 2) == 0) {
            mState = kComment;
          } else if (c == '[') {
            mState = kMarkupBracket;
          }
        }
        break;

      case kComment:
        // "<!---->" is the shortest comment: the closing dashes cannot be the opening ones.
        if (c == '>' && mOutputLength >= 4 && OutputEndsWith("--", 2)) {
          HandOut(item, type, 0, mOutputLength);
          mState = AfterMarkup();
          complete = true;
        } else {
          mOutput[mOutputLength++] = c;
        }
        break;

      case kMarkupBracket:
        // Declarations inside the brackets contain '>' of their own, so the item ends only where a
        // ']' comes directly before it.
        if (c == '>' && OutputEndsWith("]", 1)) {
          HandOut(item, type, 0, mOutputLength - 1);
          mState = AfterMarkup();
          complete = true;
        } else if (c == '[' && mOutputLength == 6 && memcmp(mOutput, "[CDATA", 6) == 0) {
          mState = kCData;
        } else {
          mOutput[mOutputLength++] = c;
        }
        break;

      case kTagOpen:
        // The first byte after '<' decides the kind of item. The marks '!', '/' and '?' are not
        // stored, which keeps them out of the handed-out text.
        if (mOutputLength == 0) {
          type = xmlItemStartTag;
          if (c == '!') {
            type = xmlItemMarkupDeclaration;
            mState = kMarkup;
            break;
          }
          if (c == '/') {
            type = xmlItemEndTag;
            mState = kEndTag;
            break;
          }
          if (c == '?') {
            type = xmlItemDeclaration;
            mState = kDeclaration;
            break;
          }
        }
        if (IsWhiteSpace(c)) {
          // Any white space ends the name: a line break after the name is common in written documents.
          nameLength = mOutputLength;
          // Names and values share the output buffer, each closed by a terminator. For <a b="c">
          // it holds a, NUL, b, NUL, c, NUL, so the attribute name is at offset 2 and its value at
          // 4.
          mOutput[mOutputLength++] = '\0';
          fieldStart = mOutputLength;
          mState = kAttributes;
        } else if (c == '>') {
          // The slash of "<br/>" was collected as part of the name; cutting the length from 3 to 2
          // removes it.
          if (OutputEndsWith("/", 1)) {
            type = xmlItemEmptyElementTag;
            HandOut(item, type, 0, mOutputLength - 1);
          } else {
            HandOut(item, type, 0, mOutputLength);
          }
          mState = kCharacterData;
          complete = true;
        } else {
          mOutput[mOutputLength++] = c;
        }
        break;

      case kAttributes:
        if (c == '=') {
          attributeName = fieldStart;
          attributeNameLength = mOutputLength - fieldStart;
          mOutput[mOutputLength++] = '\0';
          fieldStart = mOutputLength;
          mState = kBeforeValue;
        } else if (c == '>') {
          // A value is followed by its terminator in the output, so a slash inside the quotes does
          // not count: <a b="x/"> stays a start tag, while <a b="x" /> is an empty element.
          if (OutputEndsWith("/", 1)) type = xmlItemEmptyElementTag;
          HandOut(item, type, 0, nameLength);
          mState = kCharacterData;
          complete = true;
        } else if (!IsWhiteSpace(c)) {
          // White space is dropped, so b = "c" yields the name b with no trailing blank.
          mOutput[mOutputLength++] = c;
        }
        break;

      case kBeforeValue:
        if (c == '\'' || c == '"') {
          // Remembered so that the other kind of quote can stand inside the value.
          quote = c;
          mState = kValue;
        } else if (!IsWhiteSpace(c)) {
          item->endOffset = mInputBase + mInputPosition;
          return xmlTokenizerMalformedAttribute;
        }
        break;

      case kValue:
        if (c == quote) {
          uint32_t valueLength = mOutputLength - fieldStart;
          mOutput[mOutputLength++] = '\0';
          // Added only once the value is closed, when all four numbers are known.
          if (!AddAttribute(attributeName, attributeNameLength, fieldStart, valueLength)) {
            item->endOffset = mInputBase + mInputPosition;
            return xmlTokenizerOutOfMemory;
          }
          fieldStart = mOutputLength;
          mState = kAttributes;
        } else {
          mOutput[mOutputLength++] = c;
        }
        break;

      case kEndTag:
        if (c == '>') {
          // White space before the '>' is not part of the name.
          uint32_t length = mOutputLength;
          while (length > 0 && IsWhiteSpace(mOutput[length - 1])) --length;
          HandOut(item, type, 0, length);
          mState = kCharacterData;
          complete = true;
        } else {
          mOutput[mOutputLength++] = c;
        }
        break;

      case kCharacterData:
        if (c == '<') {
          mState = kTagOpen;
          // Between adjacent tags there is no text to deliver, so the scan runs on into the next
          // tag within the same call. Nothing was read before this '<', so startOffset is already
          // right and mCarry stays false.
          if (mOutputLength != 0) {
            HandOut(item, xmlItemCharacterData, 0, mOutputLength);
            type = xmlItemCharacterData;
            mCarry = true;
            complete = true;
          }
        } else {
          mOutput[mOutputLength++] = c;
        }
        break;

      case kCData:
        // The two brackets were collected before the '>' arrived and are cut from the length.
        if (c == '>' && OutputEndsWith("]]", 2)) {
          HandOut(item, type, 0, mOutputLength - 2);
          mState = kCharacterData;
          complete = true;
        } else {
          mOutput[mOutputLength++] = c;
        }
        break;

      default:
        mState = kOutside;
        break;
    }
  }

  // A start tag and its end tag report the same depth. In <a><b/>t</a> the depths are 0 for a, 1
  // for b, 0 for the text and 0 for the end tag, after which mDepth is back at -1.
  switch (type) {
    case xmlItemStartTag:
      item->depth = ++mDepth;
      break;
    case xmlItemEndTag:
      item->depth = mDepth--;
      break;
    case xmlItemCharacterData:
      item->depth = mDepth;
      break;
    default:  // declarations and empty-element tags sit one level inside the current element
      item->depth = mDepth + 1;
      break;
  }
  item->endOffset = mInputBase + mInputPosition - (mCarry ? 1 : 0);
  return xmlTokenizerOK;
}

// Before the root element the depth is -1, and line breaks between declarations are skipped
// instead of being delivered as text.
int DXMLTokenizer::AfterMarkup() const { return mDepth >= 0 ? kCharacterData : kOutside; }

// mDepth is the depth of the element just opened. End tags nested in it report a greater depth, so
// the first one at or below this value is its own. After an empty-element tag the depth was not
// raised, and the loop would run to the end of the parent.
unsigned DXMLTokenizer::SkipElement(unsigned* start, unsigned* end) {
  const int32_t depth = mDepth;
  bool first = true;
  DXMLTokenizerItem item;
  for (;;) {
    unsigned result = ParseItem(&item);
    // Gives the offset just after the start tag, not that of the tag itself, and is set even if
    // the first read fails. *end is written on success alone.
    if (first && start != nullptr) *start = item.startOffset;
    first = false;
    if (result != xmlTokenizerOK) return result;
    if (item.type == xmlItemEndTag && item.depth <= depth) {
      if (end != nullptr) *end = item.endOffset;
      return xmlTokenizerOK;
    }
  }
}
