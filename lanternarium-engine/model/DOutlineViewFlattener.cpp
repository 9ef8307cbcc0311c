/*
 * Fills the outline flow, either through the model or, when that fails, by walking the slides in
 * index order. For each slide the title entry comes first and the body entries follow in block
 * order, so the flat offsets follow the order of the list and not that of the slide's blocks.
 */
#include "lanternarium-engine/model/DOutlineViewFlattener.h"

#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/ISlide.h"

namespace lanternarium {

namespace {

constexpr BrmResult kParagraphsNotKept = 0x07372AFE;

bool IsLeftOut(uint32_t type, uint32_t flags) { return type == 2 || type == 3 || type == 4 || (flags & 1) != 0; }
bool IsTitle(uint32_t type) { return type == 0 || type == 6; }
bool IsBody(uint32_t type) { return type == 1 || type == 5 || type == 7 || type == 8; }

}  // namespace

BrmResult DOutlineViewFlattener::Initialize(IDataProvider* model) {
  if (model == nullptr) return generalErrNULLPointer;
  Reset();
  if (model->FlattenPlaceholderText(GetBlocks()) == NO_ERROR) return NO_ERROR;
  Reset();
  return InitializeBruteForce(model);
}

// Works in two passes: the first finds the title, wherever it stands among the blocks, and counts
// the bodies; the second needs that count to decide on column numbers. A failure returns at once
// and leaves the entries added so far in the list.
BrmResult DOutlineViewFlattener::AddSlide(ISlide* slide, uint32_t id, uint16_t index) {
  uint32_t count = 0;
  BrmResult result = slide->GetTextBlockCount(&count);
  if (result != NO_ERROR) return result;
  // Keeps block indexes below 0x4000, so none can be mistaken for kTitlePlaceholder or kNotesBlock
  // and the casts to 16 bits lose nothing.
  if (count > kTitlePlaceholder) count = kTitlePlaceholder;
  uint32_t bodies = 0;
  bool titled = false;
  for (uint32_t block = 0; block < count; ++block) {
    uint32_t type = 0, flags = 0, length = 0;
    result = slide->GetTextBlockType(block, &type);
    if (result == NO_ERROR) result = slide->GetTextBlockFlags(block, &flags);
    if (result != NO_ERROR) return result;
    if (IsLeftOut(type, flags)) continue;
    if (IsBody(type)) ++bodies;
    // Only the first title gets an entry; the second pass skips title types altogether, so further
    // titles stay out of the flow.
    if (!IsTitle(type) || titled) continue;
    result = slide->GetTextBlockText(block, nullptr, &length);
    if (result == NO_ERROR) result = AddToList(id, index, static_cast<uint16_t>(block), kNoColumn, length);
    if (result != NO_ERROR) return result;
    titled = true;
  }
  if (!titled) {
    result = AddToList(id, index, kTitlePlaceholder, kNoColumn, 0);
    if (result != NO_ERROR) return result;
  }
  bool columns = false;
  uint32_t admitted = 0;
  for (uint32_t block = 0; block < count; ++block) {
    uint32_t type = 0, flags = 0, length = 0;
    result = slide->GetTextBlockType(block, &type);
    if (result == NO_ERROR) result = slide->GetTextBlockFlags(block, &flags);
    if (result != NO_ERROR) return result;
    if (IsLeftOut(type, flags) || IsTitle(type) || !IsBody(type)) continue;
    // Two type 7 blocks give bodies = 2 and get columns 1 and 2, and a third is dropped here
    // because admitted is already 2. A lone type 7 block gives bodies = 1 and keeps kNoColumn.
    if ((type == 7 && admitted >= 2) || (type == 8 && admitted >= 4)) continue;
    if (type == 7 || type == 8) {
      if (bodies >= (type == 7 ? 2u : 4u)) columns = true;
      ++admitted;
    }
    result = slide->GetTextBlockText(block, nullptr, &length);
    if (result == NO_ERROR) result = AddToList(id, index, static_cast<uint16_t>(block), columns ? admitted : kNoColumn, length);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DOutlineViewFlattener::InitializeBruteForce(IDataProvider* model) {
  if (model == nullptr) return generalErrNULLPointer;
  uint16_t slides = 0;
  BrmResult result = model->GetSlideCount(&slides, true);
  for (uint16_t i = 0; result == NO_ERROR && i < slides; ++i) {
    uint32_t id = 0;
    ISlide* slide = nullptr;
    result = model->GetSlideID(i, &id, true);
    if (result == NO_ERROR) result = model->GetSlide(id, &slide);
    if (result == NO_ERROR && slide == nullptr) result = generalErrNULLPointer;
    if (result != NO_ERROR) return result;
    result = AddSlide(slide, id, i);
    slide->Release();
  }
  return result;
}

BrmResult DOutlineViewFlattener::MapCharOffsetToParaStartOffset(uint32_t, uint32_t*) { return kParagraphsNotKept; }

}  // namespace lanternarium
