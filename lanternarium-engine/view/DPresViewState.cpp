#include "lanternarium-engine/view/DPresViewState.h"

#include <type_traits>

#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/view/DEngineView.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"

namespace lanternarium {

namespace {

// Older saved-state files name the mode with four characters.
constexpr uint32_t kOldSlideMode = 0x736C6964;    // "slid"
constexpr uint32_t kOldOutlineMode = 0x6F75746C;  // "outl"
constexpr uint32_t kOldNotesMode = 0x6E6F7465;    // "note"

uint32_t ModeFromStored(uint32_t stored) {
  switch (stored) {
    case 0:
    case kOldSlideMode:
      return 0;
    case 1:
    case kOldOutlineMode:
      return 1;
    case 2:
    case kOldNotesMode:
      return 2;
    default:
      return DPresViewState::kModeNone;
  }
}

// The file is given and open for reading or writing at the offset.
BrmResult SeekOpen(VFile* file, uint32_t offset) {
  if (file == nullptr) return generalErrInvalidParameter;
  bool open = false;
  BrmResult result = file->IsOpen(&open);
  if (result != NO_ERROR) return result;
  if (!open) return vfileErrInvalidOpenMode;
  return file->Seek(offset);
}

BrmResult WriteAll(VFile* file, const uint8_t* bytes, uint32_t size) {
  unsigned written = 0;
  BrmResult result = file->Write(size, bytes, &written);
  if (result == NO_ERROR && written != size) result = vfileErrOutOfStorageSpace;
  return result;
}

void PutOffset(DByteWriter* out, size_t at, const PptOffset& place) {
  out->Put32(at, place.offset);
  out->Put16(at + 4, place.block);
  out->Put16(at + 6, place.slide);
}

}  // namespace

DPresViewState::DPresViewState() : selection{{0, 0, 0}, {0, 0, 0}} {}

BrmResult DPresViewState::SetSelection(const PptSelection& value) {
  selection = value;
  return NO_ERROR;
}

BrmResult DPresViewState::GetSelection(PptSelection* out) const {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = selection;
  return NO_ERROR;
}

BrmResult DPresViewState::SetPanLocation(const DPoint& value) {
  panLocation = value;
  return NO_ERROR;
}

BrmResult DPresViewState::GetPanLocation(DPoint* out) const {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = panLocation;
  return NO_ERROR;
}

BrmResult DPresViewState::SerializeOut(VFile* file, uint32_t offset) const {
  BrmResult result = SeekOpen(file, offset);
  if (result != NO_ERROR) return result;
  uint8_t bytes[kDataLength] = {};
  DByteWriter out(bytes, sizeof bytes);
  out.Put32(0, viewMode);
  out.Put32(4, slideIndex);
  out.Put32(8, static_cast<uint32_t>(panLocation.x));
  out.Put32(12, static_cast<uint32_t>(panLocation.y));
  out.Put32(16, outlineTopOffset);
  out.Put32(20, static_cast<uint32_t>(outlineTopPixel));
  out.Put32(24, outlineResolution);
  out.Put32(28, notesTopOffset);
  out.Put32(32, static_cast<uint32_t>(notesTopPixel));
  out.Put32(36, notesResolution);
  PutOffset(&out, 40, selection.start);
  PutOffset(&out, 48, selection.end);
  return WriteAll(file, bytes, kDataLength);
}

void DPresViewState::Decode(const uint8_t* bytes, uint32_t count) {
  const DByteView in(bytes, count);
  uint32_t value = 0;
  auto field32 = [&](size_t at, auto* target) {
    if (in.U32(at, &value)) *target = static_cast<std::remove_pointer_t<decltype(target)>>(value);
  };
  auto field16 = [&](size_t at, uint16_t* target) {
    if (in.U16(at, &value)) *target = static_cast<uint16_t>(value);
  };
  if (in.U32(0, &value)) viewMode = ModeFromStored(value);
  field32(4, &slideIndex);
  field32(8, &panLocation.x);
  field32(12, &panLocation.y);
  field32(16, &outlineTopOffset);
  field32(20, &outlineTopPixel);
  field32(24, &outlineResolution);
  field32(28, &notesTopOffset);
  field32(32, &notesTopPixel);
  field32(36, &notesResolution);
  field32(40, &selection.start.offset);
  field16(44, &selection.start.block);
  field16(46, &selection.start.slide);
  field32(48, &selection.end.offset);
  field16(52, &selection.end.block);
  field16(54, &selection.end.slide);
}

BrmResult DPresViewState::SerializeIn(VFile* file, uint32_t offset) {
  if (file == nullptr) return generalErrInvalidParameter;
  BrmResult result = SeekOpen(file, offset);
  if (result == NO_ERROR) {
    uint8_t bytes[kDataLength] = {};
    unsigned count = 0;
    result = file->Read(kDataLength, bytes, &count);
    Decode(bytes, count <= kDataLength ? count : 0);
    if (result == NO_ERROR && count != kDataLength) result = vfileErrEOF;
  }
  SerializeOutDefaults(file, offset);
  return result;
}

BrmResult DPresViewState::SerializeOutDefaults(VFile* file, uint32_t offset) {
  BrmResult result = SeekOpen(file, offset);
  if (result != NO_ERROR) return result;
  uint8_t bytes[kDefaultLength] = {};
  DByteWriter out(bytes, sizeof bytes);
  out.Put32(0, kModeNone);
  out.Put32(4, kNoSlide);
  for (size_t at = 16; at < 40; at += 4) out.Put32(at, kNoSlide);
  out.Put32(40, kNoSlide);
  out.Put16(44, 0x7FFF);
  out.Put16(46, 0x7FFF);
  return WriteAll(file, bytes, kDefaultLength);
}

BrmResult DPresViewState::VerifyViewState(IDataProvider* model) {
  if (model == nullptr) return Reset(nullptr, ssViewErrInvalidParam);
  uint16_t count = 0;
  BrmResult result = model->GetSlideCount(&count, true);
  if (result != NO_ERROR) return Reset(model, result);
  if (viewMode == 0) return slideIndex < count ? NO_ERROR : Reset(model, NO_ERROR);
  if (viewMode > 2) return Reset(model, NO_ERROR);
  return VerifyTextSelection(model, count);
}

BrmResult DPresViewState::VerifyTextSelection(IDataProvider* model, uint16_t slideCount) {
  if (selection.start.slide != selection.end.slide || selection.start.slide >= slideCount) {
    return Reset(model, NO_ERROR);
  }
  uint32_t length = 0;
  BrmResult result = TextLength(model, &length);
  if (result != NO_ERROR) return Reset(model, result);
  if (selection.start.offset <= length && selection.end.offset <= length) return NO_ERROR;
  return Reset(model, NO_ERROR);
}

BrmResult DPresViewState::TextLength(IDataProvider* model, uint32_t* length) {
  *length = 0;
  uint32_t id = 0;
  BrmResult result = model->GetSlideID(selection.start.slide, &id, true);
  ISlide* slide = nullptr;
  if (result == NO_ERROR) result = model->GetSlide(id, &slide);
  if (result == NO_ERROR && slide == nullptr) result = ssViewErrInvalidParam;
  if (result != NO_ERROR) return result;
  const uint16_t block = selection.start.block;
  if (viewMode == 2) {
    if (block == kNotesTextBlock && selection.end.block == kNotesTextBlock) result = slide->GetNote(nullptr, length);
  } else if (block == selection.end.block) {
    uint32_t blocks = 0;
    result = slide->GetTextBlockCount(&blocks);
    if (result == NO_ERROR && block < blocks) result = slide->GetTextBlockText(block, nullptr, length);
  }
  slide->Release();
  return result;
}

BrmResult DPresViewState::Reset(IDataProvider* model, BrmResult result) {
  if (viewMode > 2) viewMode = 0;
  slideIndex = 0;
  selection.start.slide = selection.end.slide = 0;
  selection.start.offset = selection.end.offset = 0;
  outlineTopOffset = notesTopOffset = 0;
  outlineTopPixel = notesTopPixel = 0;
  uint16_t block = 0;
  if (viewMode == 2) {
    block = kNotesTextBlock;
  } else if (viewMode == 1) {
    block = kEmptyTitleBlock;
    if (result == NO_ERROR && model != nullptr) result = FirstPlaceholderBlock(model, &block);
  }
  selection.start.block = selection.end.block = block;
  return result;
}

BrmResult DPresViewState::FirstPlaceholderBlock(IDataProvider* model, uint16_t* block) {
  *block = kEmptyTitleBlock;
  uint16_t count = 0;
  BrmResult result = model->GetSlideCount(&count, true);
  if (result != NO_ERROR || count == 0) return result;
  uint32_t id = 0;
  result = model->GetSlideID(0, &id, true);
  ISlide* slide = nullptr;
  if (result == NO_ERROR) result = model->GetSlide(id, &slide);
  if (result == NO_ERROR && slide == nullptr) result = ssViewErrInvalidParam;
  if (result != NO_ERROR) return result;
  uint32_t blocks = 0;
  result = slide->GetTextBlockCount(&blocks);
  for (uint32_t i = 0; result == NO_ERROR && i < blocks && i < kEmptyTitleBlock; ++i) {
    uint32_t flags = 0;
    if (slide->GetTextBlockFlags(i, &flags) != NO_ERROR || (flags & 1u) != 0) continue;
    *block = static_cast<uint16_t>(i);
    break;
  }
  slide->Release();
  return result;
}

BrmResult DPresViewState::GetStartSlide(uint32_t* slide) {
  if (slide == nullptr) return generalErrNULLPointer;
  *slide = viewMode == 0 && slideIndex != kNoSlide ? slideIndex : selection.start.slide;
  return NO_ERROR;
}

BrmResult DPresViewState::UnsuspendView(DEngineView* view) {
  if (view == nullptr) return generalErrNULLPointer;
  return view->UnsuspendView(this);
}

}  // namespace lanternarium
