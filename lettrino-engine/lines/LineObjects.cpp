// The characters of a line that are not plain text: pictures, drawn objects shown as icons, and
// note and comment references shown as their numbers.
#include "lettrino-engine/lines/DRenderEngine.h"
#include "platform/core/IBrmStream.h"

namespace lettrino {

// Loads the picture behind the character at index and gives back its width, the measured picture
// width plus one line thickness. charType changes to picture as the last step, once fetching and
// measuring have both succeeded; *width is untouched on failure.
BrmResult DRenderEngine::ParseGraphicChar(uint32_t offset, uint32_t index, bool drawnObject, int32_t* width) {
  if (width == nullptr || index >= chars.size()) return wpViewErrInvalidParam;
  GraphicInfo info;
  info.index = index;
  BrmResult result = provider->GetGraphic(static_cast<DomainType>(line.story), offset, drawnObject, &info.graphic);
  if (result != NO_ERROR) return result;
  // Stored before the picture is measured, so that FreeGraphicList also releases the stream of a
  // picture whose measuring fails.
  graphics.push_back(info);  // owns the stream from here on
  int w = 0, h = 0;
  result = canvasManager->GetGraphicDimensions(&info.graphic, line.width, &w, &h);
  if (result != NO_ERROR) return result;
  chars[index].charType = IDataProvider::kCharPicture;
  *width = w + M().lineThickness;
  return NO_ERROR;
}

// Text boxes and groups holding one show the anchor icon, a picture shape its picture, any other
// shape the unsupported-feature icon.
BrmResult DRenderEngine::ParseShapeChar(uint32_t offset, uint32_t index, uint32_t* type, int32_t* width) {
  if (type == nullptr || width == nullptr || index >= chars.size()) return wpViewErrInvalidParam;
  IDataProvider::DShapeType kind = IDataProvider::kShapeOther;
  BrmResult result = provider->GetShapeInformation(static_cast<DomainType>(line.story), offset, &kind);
  if (result != NO_ERROR) return result;
  if (kind == IDataProvider::kShapePicture) {
    *type = IDataProvider::kCharPicture;
    // *type is already set to picture when ParseGraphicChar runs, so the caller sees that type
    // even when loading fails.
    return ParseGraphicChar(offset, index, true, width);
  }
  const bool anchor = kind == IDataProvider::kShapeGroupWithTextbox || kind == IDataProvider::kShapeTextbox;
  return ParseIconChar(index, anchor ? DResourceManager::kIconTextBoxAnchor : DResourceManager::kIconUnsupportedFeature,
                       width);
}

BrmResult DRenderEngine::ParseIconChar(uint32_t index, uint32_t icon, int32_t* width) {
  if (width == nullptr || index >= chars.size()) return wpViewErrInvalidParam;
  int w = 0, h = 0;
  const BrmResult result =
      canvasManager->GetIconDimensions(static_cast<DResourceManager::IconID>(icon), &w, &h);
  if (result != NO_ERROR) return result;
  chars[index].iconId = icon;
  *width = w + M().lineThickness;
  return NO_ERROR;
}

BrmResult DRenderEngine::ParseReferenceChar(uint32_t offset, uint32_t type, int32_t* width) {
  if (width == nullptr) return wpViewErrInvalidParam;
  VString reference;
  BrmResult result = GetReferenceString(offset, type, &reference);
  if (result != NO_ERROR) return result;
  *width = 0;
  for (uint32_t k = 0; k < reference.GetNumChars(); ++k) {
    int one = 0;
    result = canvasManager->GetCharWidth(&reference, k, &one);
    if (result != NO_ERROR) return result;
    *width += one;
  }
  std::u16string units;
  for (uint32_t k = 0; k < reference.GetNumChars(); ++k) units.push_back(static_cast<char16_t>(reference.GetUCharAt(k)));
  // references is keyed by the position within offsets, not by the story offset, so the position
  // is searched for here. An offset that is not in the list stores nothing, yet the width is still
  // returned.
  for (size_t k = 0; k < offsets.size(); ++k)
    if (offsets[k] == offset) references[static_cast<uint32_t>(k)] = units;
  return NO_ERROR;
}

// One digit is drawn between spaces, two with a space behind; a failed lookup shows nothing.
BrmResult DRenderEngine::GetReferenceString(uint32_t offset, uint32_t type, VString* out) {
  if (out == nullptr) return wpViewErrInvalidParam;
  out->Clear();
  const auto story = static_cast<DomainType>(line.story);
  BrmResult result = NO_ERROR;
  if (type == IDataProvider::kCharFootnoteReference)
    result = provider->GetFootnoteReferenceText(story, offset, out);
  else if (type == IDataProvider::kCharEndnoteReference)
    result = provider->GetEndnoteReferenceText(story, offset, out);
  else if (type == IDataProvider::kCharCommentReference)
    result = provider->GetAnnotationReferenceText(story, offset, out);
  else
    result = out->Copy("*", VString::kEncodingUTF8);
  // The lookup's own error is dropped: the text is emptied and the conversion overwrites result,
  // so a missing reference does not fail the line.
  if (result != NO_ERROR) out->Clear();
  result = out->Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  constexpr unsigned short kSpace = ' ';
  // A single character goes through both steps: "3" becomes " 3", which now counts two characters
  // and gets the trailing space, " 3 ". "12" skips the first step and becomes "12 "; three or more
  // characters stay as they are.
  if (out->GetNumChars() == 1) {
    const unsigned short spaced[3] = {kSpace, out->GetUCharAt(0), 0};
    result = out->Copy(spaced, VString::kEncodingUTF16LE);
  }
  if (result == NO_ERROR && out->GetNumChars() == 2) result = out->Concat(kSpace, VString::kEncodingUTF16LE);
  return result;
}

// Returns the first entry for this position, or null when it has no picture. The pointer leads
// into graphics and must not be kept past FreeGraphicList.
const DRenderEngine::GraphicInfo* DRenderEngine::GraphicAt(uint32_t index) const {
  for (const GraphicInfo& info : graphics)
    if (info.index == index) return &info;
  return nullptr;
}

// Clearing the list after the release keeps a second call from releasing a stream twice.
void DRenderEngine::FreeGraphicList() {
  for (GraphicInfo& info : graphics)
    if (info.graphic.stream != nullptr) info.graphic.stream->ReleaseStream();
  graphics.clear();
}

}  // namespace lettrino
