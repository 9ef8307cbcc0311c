#include "lettrino-engine/store/drawing/DContainer.h"

#include "lettrino-engine/store/drawing/DSpContainer.h"
#include "lettrino-engine/store/drawing/DrawingRecordMaker.h"
#include "lettrino-engine/store/lists/ListBufferIO.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace {

// Inside a container the container's own end bounds its records: the buffer's end was checked when
// the container was taken.
constexpr uint64_t kDContainerNoBufferLimit = UINT64_MAX;

// The containers a search for a shape id walks through.
bool DContainerIsSearched(uint16_t type) {
  return type == escher::kDgContainer || type == escher::kSpgrContainer || type == escher::kSpContainer;
}

}  // namespace

DContainer::~DContainer() { DeleteChildren(); }

void DContainer::DeleteChildren() {
  for (uint32_t i = 0; i < children.GetCount(); ++i) delete GetChild(i);
  children.Clear();
}

BrmResult DContainer::Init(DStreamBuffer* stream, uint32_t position, uint32_t depth, const wdMSOFBH& recordHeader) {
  BrmResult result = DShape::Init(stream, position, depth, recordHeader);
  if (result != NO_ERROR) return result;
  return Populate(depth + 1, kDContainerNoBufferLimit);
}

DShape* DContainer::GetChild(uint32_t index) const {
  DShape* const* child = children.ElementAt(index);
  return child != nullptr ? *child : nullptr;
}

DShape* DContainer::FindChild(uint16_t type, int64_t after) const {
  for (int64_t i = after + 1; i < static_cast<int64_t>(children.GetCount()); ++i) {
    DShape* child = GetChild(static_cast<uint32_t>(i));
    if (child != nullptr && child->GetShapeType() == type) return child;
  }
  return nullptr;
}

// Reads the header at *at, passing over one byte at a time what is no record header; the end is
// wdmErrNoMoreShapes. A header is read only when it ends before the container's and the buffer's end.
static BrmResult DContainerNextHeader(DStreamBuffer* buffer, uint64_t* at, uint64_t end, uint64_t bufferEnd,
                                      wdMSOFBH* header) {
  for (;; ++*at) {
    const uint64_t headerEnd = *at + wdMSOFBH::kSize;
    if (headerEnd >= end || headerEnd >= bufferEnd) return wdmErrNoMoreShapes;
    BrmResult result = buffer->SetPosition(0, static_cast<int64_t>(*at));
    uint8_t bytes[wdMSOFBH::kSize] = {};
    if (result == NO_ERROR) result = lists::ReadExact(buffer, bytes, sizeof bytes, wdmErrCantParseEscherData);
    if (result != NO_ERROR) return result;
    const DByteView view(bytes, sizeof bytes);
    header->verInstanceType = view.U32(0);
    header->length = view.U32(4);
    if (header->Type() >= escher::kFirstType) return NO_ERROR;
  }
}

BrmResult DContainer::Populate(uint32_t childDepth, uint64_t bufferEnd) {
  if (buffer == nullptr) return generalErrNotInitialized;
  const uint64_t end = GetEnd();
  uint64_t at = dataPosition;
  for (;;) {
    wdMSOFBH child;
    BrmResult result = DContainerNextHeader(buffer, &at, end, bufferEnd, &child);
    if (result == wdmErrNoMoreShapes) return NO_ERROR;
    if (result != NO_ERROR) return result;
    const uint64_t dataAt = at + wdMSOFBH::kSize;
    const uint64_t recordEnd = dataAt + child.length;
    // A container reaching the buffer's end claims bytes the buffer lacks when a record runs past it.
    if (recordEnd > bufferEnd && end >= bufferEnd) return wdmErrCantParseEscherData;
    if (recordEnd > end) {
      // A record that does not fit its container is bytes like any other.
      ++at;
      continue;
    }
    result = TakeRecord(static_cast<uint32_t>(dataAt), childDepth, child);
    if (result == wdmErrCantParseEscherData) {
      // A record that cannot be read is passed over as bytes, as one that does not fit.
      ++at;
      continue;
    }
    if (result != NO_ERROR) return result;
    at = recordEnd;
  }
}

BrmResult DContainer::TakeRecord(uint32_t dataAt, uint32_t childDepth, const wdMSOFBH& child) {
  DShape* node = nullptr;
  BrmResult result = MakeDrawingRecord(child.Type(), childDepth, &node);
  if (result != NO_ERROR || node == nullptr) return result;
  result = node->Init(buffer, dataAt, childDepth, child);
  if (result == NO_ERROR && children.AddItem(node) != NO_ERROR) result = wdmErrMemoryError;
  if (result != NO_ERROR) delete node;
  return result;
}

BrmResult DContainer::GetContainerById(uint32_t spid, DContainer** container) {
  return SearchChildren(spid, this, container);
}

BrmResult DContainer::SearchChildren(uint32_t spid, DContainer* reportFirst, DContainer** container) {
  if (container == nullptr) return generalErrNULLPointer;
  *container = nullptr;
  for (uint32_t i = 0; i < children.GetCount(); ++i) {
    DShape* child = GetChild(i);
    if (child == nullptr || !DContainerIsSearched(child->GetShapeType())) continue;
    // Every child is made by MakeDrawingRecord, whose class follows the record type.
    auto* inner = static_cast<DContainer*>(child);
    if (child->GetShapeType() == escher::kSpContainer) {
      uint32_t id = escher::kUnset;
      BrmResult result = static_cast<DSpContainer*>(child)->GetSpid(&id);
      if (result == NO_ERROR && id == spid) {
        *container = i == 0 && reportFirst != nullptr ? reportFirst : inner;
        return NO_ERROR;
      }
      if (result != NO_ERROR && result != wdmErrCantParseEscherData && result != generalErrItemNotFound) return result;
    }
    BrmResult result = inner->GetContainerById(spid, container);
    if (result != NO_ERROR || *container != nullptr) return result;
  }
  return NO_ERROR;
}

}  // namespace lettrino
